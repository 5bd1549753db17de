#pragma once

#include <numerion/ny.h>

#include "mechanical/messages/messages.h"
#include "mechanical/runtime/runtimedata.h"

namespace mech {

/// The face of a RuntimeDataContext while the blocks' tunable parameters are read.
class RuntimeDataBuilder {
 public:
  explicit RuntimeDataBuilder(RuntimeDataContext& context) : fContext(context) {}

  /// Appends a dialog value to the parameter vector. Raises `message` unless it is real, finite and shaped as `type`.
  RuntimeData* addParameter(std::string_view name, const nyArray* value, RuntimeData::Type type,
                            const Message& message);

  CompoundRuntimeData* createCompound(std::size_t size);

 private:
  RuntimeDataContext& fContext;
};

}  // namespace mech
