#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <vector>

#include "geomport/model/model_class.h"
#include "geomport/xml/xml_node.h"

namespace geomport {

/// Turns a document into model objects. Only its syntax, and a number too large to be represented, can be wrong: a
/// property whose element is missing or of the wrong kind keeps its default, and elements that no property asks for
/// are ignored.
class xml_reader {
 public:
  /// The root object; null when the document does not parse, or its root is no object element.
  static object_ptr parse(std::istream& stream);

 private:
  /// A reference that waits for the whole document to be read.
  struct xml_fixup {
    const geomport_base* holder;
    reference* link;
    std::int32_t ref;
  };

  /// Null unless the element is compound and its tag names a class.
  object_ptr create_object(const xml_node& element);
  object_ptr read_child_object(const xml_node& element);

  // Each reads a member of `holder` from the element of its property.
  static void read_member(const xml_node& element, std::string* text, geomport_base& holder);
  static void read_member(const xml_node& element, std::span<double> reals, geomport_base& holder);
  void read_member(const xml_node& element, object_ptr* child, geomport_base& holder);
  void read_member(const xml_node& element, object_list* children, geomport_base& holder);
  void read_member(const xml_node& element, reference* link, geomport_base& holder);

  void resolve_references();

  std::map<std::int32_t, object_ptr> definitions_;
  std::vector<xml_fixup> fixups_;
};

}  // namespace geomport
