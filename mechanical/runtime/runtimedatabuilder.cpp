/*
 * Admits dialog values as tunable parameters: each is made dense if need be, checked against its
 * declared shape, then copied into the context.
 */
#include "mechanical/runtime/runtimedatabuilder.h"

#include "mechanical/core/error.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/runtime/runtimedatacontext.h"

namespace mech {
namespace {

/// As isRealFiniteArray takes it.
struct SizePattern {
  int rows;
  int columns;
};

// Indexed by RuntimeData::Type, so the order must match the enum: {3, 0} is three elements in any
// shape, {1, -1} a row of open length.
constexpr SizePattern kPatterns[RuntimeData::NUM_RUNTIME_DATA_TYPES] = {{1, 1}, {3, 0}, {4, 0}, {3, 3}, {1, -1}};

}  // namespace

RuntimeData* RuntimeDataBuilder::addParameter(std::string_view name, const nyArray* value, RuntimeData::Type type,
                                              const Message& message) {
  qvAssert(type >= 0 && type < RuntimeData::NUM_RUNTIME_DATA_TYPES, "unknown data type");
  NyPtr full;
  if (nyIsSparse(value)) {
    full = evalHostFunction("full", {value});
    value = full.get();
  }
  if (!isRealFiniteArray(value, kPatterns[type].rows, kPatterns[type].columns)) {
    throw ErrExcept(message);
  }
  // The context copies the doubles, so `full` may be freed on return.
  return fContext.addInputData(name, nyGetDoubles(value));
}

CompoundRuntimeData* RuntimeDataBuilder::createCompound(std::size_t size) { return fContext.createCompound(size); }

}  // namespace mech
