// Feeds any bytes to the reader of CAD-assembly documents. Whatever it accepts must be written, read back and written
// again to the same elements and values, and a copy of it must be written exactly as it is. Then a script's walk reads
// every property of every object, and lets the document go before the last object that it reached.
//
// A document that the writer refuses (a text that could not be read back, elements nested too deeply) skips the round
// trip quietly: refusing is right there.

#include <numerion/xo.h>
#include <numerion/xo_types.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "geomport/model/clone.h"
#include "geomport/registry/model_binding.h"
#include "geomport/xml/xml_parser.h"
#include "geomport/xml/xml_reader.h"
#include "geomport/xml/xml_writer.h"

namespace {

using geomport::object_ptr;
using geomport::xml_node;

constexpr int kIndent = 2;

void require(bool condition) {
  if (!condition) std::abort();
}

object_ptr read(const std::string& text) {
  std::istringstream stream(text);
  return geomport::xml_reader::parse(stream);
}

std::optional<std::string> written(geomport::geomport_base& object) {
  try {
    return geomport::xml_writer::emit(object, kIndent);
  } catch (const GenericException&) {
    return std::nullopt;
  }
}

std::optional<xml_node> tree_of(const std::string& text) {
  std::istringstream stream(text);
  return geomport::xml_parse_stream(stream);
}

/// Numbers by value, so that -0 (which reads back as 0) and 0 are alike.
bool same_value(const geomport::xml_data& a, const geomport::xml_data& b) {
  const auto* text_a = std::get_if<std::string>(&a);
  const auto* text_b = std::get_if<std::string>(&b);
  if (text_a || text_b) return text_a && text_b && *text_a == *text_b;
  return geomport::xml_data_as_double(a) == geomport::xml_data_as_double(b);
}

bool same_tree(const xml_node& a, const xml_node& b) {
  if (a.tag != b.tag || a.ref != b.ref || a.values.size() != b.values.size() || a.children.size() != b.children.size())
    return false;
  for (size_t i = 0; i < a.values.size(); ++i) {
    if (!same_value(a.values[i], b.values[i])) return false;
  }
  for (size_t i = 0; i < a.children.size(); ++i) {
    if (!same_tree(a.children[i], b.children[i])) return false;
  }
  return true;
}

/// Reads every property of `object`; gives the objects among the values.
std::vector<XORef> properties_of(const XOInterface& object) {
  std::vector<XORef> reached;
  for (const XOPropInfo* property : object.getClass().properties()) {
    const NyPtr value = object.get(property->name);
    for (const XORef& held : nyGetObjects(value.get())) reached.push_back(held);
  }
  return reached;
}

/// Reads every property of every object that can be reached from `root`, each object once. Gives the last one.
XORef walk(const XORef& root) {
  // Holding every interface reached keeps each object's one interface, so that `seen` never meets an address again.
  std::vector<XORef> reached{root};
  std::unordered_set<const XOInterface*> seen{root.get()};
  for (size_t next = 0; next < reached.size(); ++next) {
    for (XORef& held : properties_of(*reached[next])) {
      if (held && seen.insert(held.get()).second) reached.push_back(std::move(held));
    }
  }
  return reached.back();
}

/// Whatever is written must read back to the same elements and values, and a copy must be written alike.
void check_round_trip(const object_ptr& object) {
  const std::optional<std::string> text = written(*object);
  if (!text) return;

  const object_ptr again = read(*text);
  require(again != nullptr);
  const std::optional<std::string> text_again = written(*again);
  require(text_again.has_value());
  const std::optional<xml_node> tree = tree_of(*text);
  const std::optional<xml_node> tree_again = tree_of(*text_again);
  require(tree && tree_again && same_tree(*tree, *tree_again));

  require(written(*geomport::clone(object)) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  object_ptr object = read(std::string(reinterpret_cast<const char*>(data), size));
  if (!object) return 0;
  check_round_trip(object);

  // The last object keeps its owners alive through its interface.
  const XORef last = walk(geomport::get_interface(object));
  object.reset();
  for (const XOInterface* owner = last.get(); owner; owner = owner->parent().get()) properties_of(*owner);
  return 0;
}
