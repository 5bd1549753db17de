#include "geomport/xml/xml_reader.h"

#include <numerion/xo_types.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "geomport/xml/xml_parser.h"

namespace geomport {
namespace {

/// Tells which connections would close a cycle, without walking a long chain of sides for each of them.
class connection_chains {
 public:
  /// Records a connection from a side that has none yet, unless it would lead back to that side.
  bool connect(const geomport_base* side, const geomport_base* target) {
    const geomport_base* end = end_of_chain(target);
    if (end != side) further_[side] = end;
    return end != side;
  }

 private:
  const geomport_base* end_of_chain(const geomport_base* start) {
    const geomport_base* end = start;
    while (further_.contains(end)) end = further_[end];
    while (start != end) start = std::exchange(further_[start], end);
    return end;
  }

  /// For each connected side, an object further along its chain.
  std::unordered_map<const geomport_base*, const geomport_base*> further_;
};

}  // namespace

object_ptr xml_reader::parse(std::istream& stream) {
  const std::optional<xml_node> root = xml_parse_stream(stream);
  if (!root) return nullptr;
  xml_reader reader;
  object_ptr object = reader.create_object(*root);
  reader.resolve_references();
  return object;
}

object_ptr xml_reader::create_object(const xml_node& element) {
  const model_class* object_class = model_class::find(element.tag);
  if (!object_class || !element.is_compound()) return nullptr;

  object_ptr object = object_class->create();
  for (const property& entry : object_class->properties()) {
    // Only the first child of a name counts, even when it is of the wrong kind.
    const auto child = std::ranges::find(element.children, entry.name, &xml_node::tag);
    if (entry.stored_in == storage::registry_only || child == element.children.end()) continue;
    std::visit([&](auto member) { this->read_member(*child, member, *object); }, entry.member_of(*object));
  }
  return object;
}

object_ptr xml_reader::read_child_object(const xml_node& element) {
  object_ptr object = create_object(element);
  if (object && element.ref != 0) definitions_[element.ref] = object;
  return object;
}

void xml_reader::read_member(const xml_node& element, std::string* text, geomport_base& /*holder*/) {
  if (element.values.empty()) return;
  if (const auto* value = std::get_if<std::string>(&element.values.front())) *text = *value;
}

void xml_reader::read_member(const xml_node& element, std::span<double> reals, geomport_base& /*holder*/) {
  for (size_t i = 0; i < std::min(reals.size(), element.values.size()); ++i) {
    reals[i] = xml_data_as_double(element.values[i]);
    // A literal reads as infinite only where it overflows; the document could not be written back.
    if (!std::isfinite(reals[i])) {
      throw GenericException("Cannot read property '" + element.tag + "': its value is too large to be represented.");
    }
  }
}

void xml_reader::read_member(const xml_node& element, object_ptr* child, geomport_base& holder) {
  for (const xml_node& candidate : element.children) {
    if (object_ptr object = read_child_object(candidate)) {
      holder.set_child(*child, std::move(object));
      return;
    }
  }
}

void xml_reader::read_member(const xml_node& element, object_list* children, geomport_base& holder) {
  for (const xml_node& candidate : element.children) {
    if (object_ptr object = read_child_object(candidate)) holder.append_child(*children, std::move(object));
  }
}

void xml_reader::read_member(const xml_node& element, reference* link, geomport_base& holder) {
  // A reference element is usually empty: only its tag and its number matter.
  const auto names_class = [](const xml_node& candidate) { return model_class::find(candidate.tag) != nullptr; };
  const auto referring = std::ranges::find_if(element.children, names_class);
  if (referring != element.children.end() && referring->ref != 0) fixups_.push_back({&holder, link, referring->ref});
}

void xml_reader::resolve_references() {
  connection_chains chains;
  for (const auto& [holder, link, ref] : fixups_) {
    const object_ptr& target = definitions_[ref];
    if (dynamic_cast<Connectable*>(target.get()) && chains.connect(holder, target.get())) link->target = target;
  }
}

}  // namespace geomport
