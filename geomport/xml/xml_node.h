// A document between its text and its objects: a tree of elements with typed values.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace geomport {

/// How deep elements may nest. Every walk over a document recurses, and this keeps them all well within the stack.
constexpr int kMaxDepth = 2000;

/// A string, as it stands between its quotes, an integer or a real.
using xml_data = std::variant<std::string, std::int32_t, double>;

/// A string counts as 0.
double xml_data_as_double(const xml_data& value);

/// A compound element holds children; a terminal element holds values, or nothing.
struct xml_node {
  std::string tag;
  /// The "ref" attribute; 0 for none.
  std::int32_t ref = 0;
  std::vector<xml_data> values;
  std::vector<xml_node> children;

  bool is_compound() const { return !children.empty(); }

  /// Appends the element to `text`, after depth * indent blanks. Nothing is escaped, and reals read back exactly.
  void print(int depth, std::string& text, int indent) const;
};

}  // namespace geomport
