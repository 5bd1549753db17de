// What the host sees of the plug-in.

#include <numerion/kub.h>

#include "geomport/registry/model_binding.h"
#include "geomport/registry/xml_class.h"

namespace geomport {
namespace {

bool register_geomport_package() {
  register_xml_class(register_model_classes());
  return true;
}

[[maybe_unused]] const bool kRegistered = register_geomport_package();

}  // namespace
}  // namespace geomport

/// The module's entry point has nothing to do: everything is registered at load.
KUB_EXPORT void kubFunction(int /*output_count*/, nyArray** /*outputs*/, int /*input_count*/,
                            const nyArray* const* /*inputs*/) {}
