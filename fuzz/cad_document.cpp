// Feeds any bytes to the reader of CAD-assembly documents. Whatever it accepts must be written, read back and written
// again to the same text, and a copy of it must be written exactly as it is. Then a script's walk reads every property
// of every object, and lets the document go before the last object that it reached.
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
#include "geomport/xml/xml_reader.h"
#include "geomport/xml/xml_writer.h"

namespace {

using geomport::object_ptr;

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

/// Whatever is written must read back to what is written alike, and so must a copy.
void check_round_trip(const object_ptr& object) {
  const std::optional<std::string> text = written(*object);
  if (!text) return;

  const object_ptr again = read(*text);
  require(again != nullptr);
  require(written(*again) == text);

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
