#pragma once

#include <iosfwd>
#include <optional>

#include "geomport/xml/xml_node.h"

namespace geomport {

/// The root element of a document; none for a syntax error, or for elements nested deeper than kMaxDepth.
///
///     document  = element
///     element   = "<" NAME {NAME "=" STRING} ">" ({element} | value {"," value}) "</" NAME ">"
///     value     = ["-"] NUMBER | STRING
///
/// The two names of an element are not compared, and of its attributes only the first "ref" counts.
std::optional<xml_node> xml_parse_stream(std::istream& stream);

}  // namespace geomport
