#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "geomport/model/model_class.h"
#include "geomport/xml/xml_node.h"

namespace geomport {

/// The parts of a DOCTYPE line. An empty part is left out, and without a name so is the whole line.
struct xml_doctype {
  std::string name;
  std::string external_id;
  std::string system_literal;
};

/// Turns an object and all that it holds into a document.
class xml_writer {
 public:
  /// The document's text. What could not be read back raises GenericException: the format has no escapes, and no
  /// spelling for a real that is not finite.
  static std::string emit(geomport_base& root, int indent, const xml_doctype& doctype = {});

 private:
  void object_element(geomport_base& object, xml_node& element, int depth);

  // Each writes a member into the element of its property.
  static void write_member(const std::string* text, xml_node& element, int depth);
  static void write_member(std::span<double> reals, xml_node& element, int depth);
  void write_member(const object_ptr* child, xml_node& element, int depth);
  void write_member(const object_list* children, xml_node& element, int depth);
  void write_member(const reference* link, xml_node& element, int depth);

  /// Gives each object that is both written and referred to a number, from 1 in document order.
  void number_references();

  // These point into the tree, where every list of children is sized before it is filled.
  std::vector<std::pair<const geomport_base*, xml_node*>> definitions_;
  std::unordered_map<const geomport_base*, std::vector<xml_node*>> references_;
};

}  // namespace geomport
