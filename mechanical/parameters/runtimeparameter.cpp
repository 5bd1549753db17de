#include "mechanical/parameters/runtimeparameter.h"

#include <algorithm>

#include "mechanical/core/error.h"

namespace mech {

const BasicRuntimeDataParameter* BasicRuntimeDataParameter::forType(RuntimeData::Type type) {
  static const BasicRuntimeDataParameter kInstances[RuntimeData::NUM_RUNTIME_DATA_TYPES] = {
      BasicRuntimeDataParameter(RuntimeData::SCALAR), BasicRuntimeDataParameter(RuntimeData::VECTOR3),
      BasicRuntimeDataParameter(RuntimeData::VECTOR4), BasicRuntimeDataParameter(RuntimeData::MATRIX3X3),
      BasicRuntimeDataParameter(RuntimeData::ROW)};
  qvAssert(type >= 0 && type < RuntimeData::NUM_RUNTIME_DATA_TYPES,
           "(int) t < (int) RuntimeData::NUM_RUNTIME_DATA_TYPES");
  return &kInstances[type];
}

GenericRuntimeData* BasicRuntimeDataParameter::createData(RuntimeDataBuilder& builder,
                                                          const RuntimeParameterEntry& entry, const nyArray* value,
                                                          const CompoundStaticData& /*staticData*/,
                                                          const ParameterValues& /*pvMap*/) const {
  return builder.addParameter(entry.name, value, fType, entry.message);
}

RuntimeParameterTable::RuntimeParameterTable(std::initializer_list<RuntimeParameterEntry> entries) {
  for (const RuntimeParameterEntry& entry : entries) {
    add(entry.name, entry.dialogIndex, entry.kind, entry.message);
  }
}

void RuntimeParameterTable::add(std::string name, int dialogIndex, const RuntimeParameter* kind, Message message) {
  const auto place = std::ranges::upper_bound(fEntries, name, {}, &RuntimeParameterEntry::name);
  fEntries.insert(place, {std::move(name), dialogIndex, kind, std::move(message)});
  fSize = std::max(fSize, dialogIndex + 1);
}

CompoundRuntimeData* RuntimeParameterTable::build(RuntimeDataBuilder& builder, const CompoundStaticData& staticData,
                                                  const ParameterValues& pvMap) const {
  CompoundRuntimeData* compound = builder.createCompound(fSize);
  for (const RuntimeParameterEntry& entry : fEntries) {
    const nyArray* value = findParameterValue(pvMap, entry.name);
    compound->setValue(entry.dialogIndex, entry.kind->createData(builder, entry, value, staticData, pvMap));
  }
  return compound;
}

}  // namespace mech
