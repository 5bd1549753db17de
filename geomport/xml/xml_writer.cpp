/*
 * Writes an object and all that it holds in three steps: build a tree of elements, number the
 * elements that references point to, and print the tree. The first step notes where each object is
 * defined and which elements refer to it, as pointers into the tree. Those pointers last only
 * while no element moves, so room for children is reserved before the first is added.
 */
#include "geomport/xml/xml_writer.h"

#include <numerion/xo_types.h>

#include <cmath>

#include "geomport/xml/xml_scanner.h"

namespace geomport {
namespace {

[[noreturn]] void refuse(const xml_node& element, const char* reason) {
  throw GenericException("Cannot write property '" + element.tag + "': " + reason + ".");
}

/// Makes room in a compound `element` at `depth` for all its children at once, so that they never move.
void reserve_children(xml_node& element, size_t count, int depth) {
  // An element at the depth limit may stand but hold no child, because the parser would refuse the
  // document. An empty list passes even there.
  if (count > 0 && depth >= kMaxDepth) throw GenericException("Cannot write objects that are nested so deeply.");
  element.children.reserve(count);
}

std::string doctype_line(const xml_doctype& doctype) {
  if (doctype.name.empty()) return {};
  std::string line = "<!DOCTYPE " + doctype.name + ' ';
  if (!doctype.external_id.empty()) line += doctype.external_id + ' ';
  if (!doctype.system_literal.empty()) line += '"' + doctype.system_literal + "\" ";
  // The scanner skips a declaration only when it closes on the line where it begins.
  if (line.find('\n') != std::string::npos) throw GenericException("Cannot write a DOCTYPE that holds a line end.");
  return line + ">\n";
}

}  // namespace

std::string xml_writer::emit(geomport_base& root, int indent, const xml_doctype& doctype) {
  xml_writer writer;
  xml_node tree;
  writer.object_element(root, tree, 1);
  // Needs the finished tree, since a reference may come before its target, and must precede
  // printing, which writes the numbers out.
  writer.number_references();

  std::string text = "<?xml version=\"1.0\"?>\n" + doctype_line(doctype);
  tree.print(0, text, indent);
  return text;
}

void xml_writer::object_element(geomport_base& object, xml_node& element, int depth) {
  const auto properties = object.get_class().properties();
  element.tag = object.get_class().name();
  definitions_.emplace_back(&object, &element);
  // Counts the registry-only properties too, so this may reserve more than is used, but never
  // less.
  reserve_children(element, properties.size(), depth);
  for (const property& entry : properties) {
    if (entry.stored_in == storage::registry_only) continue;
    xml_node& child = element.children.emplace_back();
    child.tag = entry.name;
    std::visit([&](auto member) { this->write_member(member, child, depth + 1); }, entry.member_of(object));
  }
}

void xml_writer::write_member(const std::string* text, xml_node& element, int /*depth*/) {
  // The added quote stands for the closing one. In a"b the contents end at 1 instead of 3, and a
  // lone backslash at the end would escape the added quote, which gives no length.
  if (string_contents_length(*text + '"') != text->size()) {
    refuse(element, "its text holds an unescaped double quote or ends in an unpaired backslash");
  }
  element.values.emplace_back(*text);
}

void xml_writer::write_member(std::span<double> reals, xml_node& element, int /*depth*/) {
  for (const double real : reals) {
    if (!std::isfinite(real)) refuse(element, "its value is not finite");
    element.values.emplace_back(real);
  }
}

void xml_writer::write_member(const object_ptr* child, xml_node& element, int depth) {
  reserve_children(element, 1, depth);
  // Objects and properties take turns in depth: the root is at 1, its property at 2 and the object
  // held there at 3.
  object_element(**child, element.children.emplace_back(), depth + 1);
}

void xml_writer::write_member(const object_list* children, xml_node& element, int depth) {
  reserve_children(element, children->size(), depth);
  for (const object_ptr& child : *children) object_element(*child, element.children.emplace_back(), depth + 1);
}

void xml_writer::write_member(const reference* link, xml_node& element, int depth) {
  reserve_children(element, 1, depth);
  xml_node& referring = element.children.emplace_back();
  // An unset link still gets an element, but its number stays 0, for which the reader records no
  // reference.
  referring.tag = link->target ? link->target->get_class().name() : "geomport_base";
  if (link->target) references_[link->target.get()].push_back(&referring);
}

void xml_writer::number_references() {
  std::int32_t count = 0;
  // Only objects that are referred to get a number, from 1 up because 0 means none. A target that
  // is not part of the written tree has no definition here, so the elements that refer to it keep
  // 0.
  for (const auto& [object, definition] : definitions_) {
    const auto referring = references_.find(object);
    if (referring == references_.end()) continue;
    definition->ref = ++count;
    for (xml_node* element : referring->second) element->ref = count;
  }
}

}  // namespace geomport
