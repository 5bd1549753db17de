/*
 * Builds the nested compounds of a serialized list in two passes. The static pass parses the
 * parameter's text into records of structural fields. The run-time pass ignores the text and walks
 * that static result, asking each field which block parameter and kind apply to the record, so the
 * static data must be complete before it starts. Both results have one child per record, in the
 * same order.
 */
#include "mechanical/serialization/qvserializeparameter.h"

namespace mech {
namespace {

/// The tunable value of one field of a record; null if it has none.
GenericRuntimeData* createFieldData(RuntimeDataBuilder& builder, const RuntimeParameterEntry& listEntry,
                                    const QVSerializeRuntimeParameter::Field& field, const CompoundStaticData& record,
                                    const ParameterValues& pvMap) {
  RuntimeParameterEntry entry = listEntry;
  // The kind is asked for before the name is tested, so a field's kind function must also cope
  // with records in which the field has no value.
  entry.kind = field.kind(record);
  entry.name = field.name(record);
  if (entry.name.empty()) return nullptr;

  const auto value = pvMap.find(entry.name);
  qvAssert(value != pvMap.end(), "rp_iter != rp.end()");
  try {
    return entry.kind->createData(builder, entry, value->second, record, pvMap);
  } catch (const QVException&) {
    // The field's own error replaces the one from the kind, as the kind knows nothing of the
    // record; exceptions of other types pass through.
    throw field.error(record);
  }
}

}  // namespace

std::unique_ptr<StaticData> QVSerializeStaticParameter::createData(const StaticParameterEntry& /*entry*/,
                                                                   const nyArray* value,
                                                                   const ParameterValues& /*pvMap*/) const {
  const std::vector<QVSerialize> records = QVSerialize::deserialize(nyArrayToString(value), fPrototype);
  auto list = std::make_unique<CompoundStaticData>(records.size());
  for (size_t r = 0; r < records.size(); ++r) {
    // Each record has as many values as the prototype, however few the text held, so a declared
    // index is valid for all records or for none.
    auto fields = std::make_unique<CompoundStaticData>(records[r].getNumValues());
    for (const auto& [index, kind] : fFields) fields->setValue(index, kind->fromString({}, records[r].getValue(index)));
    list->setValue(r, std::move(fields));
  }
  return list;
}

GenericRuntimeData* QVSerializeRuntimeParameter::createData(RuntimeDataBuilder& builder,
                                                            const RuntimeParameterEntry& entry,
                                                            const nyArray* /*value*/,
                                                            const CompoundStaticData& staticData,
                                                            const ParameterValues& pvMap) const {
  const CompoundStaticData& records = staticData.getCompound(fStaticIndex);
  CompoundRuntimeData* list = builder.createCompound(records.size());
  for (size_t r = 0; r < records.size(); ++r) {
    const CompoundStaticData& record = records.getCompound(r);
    CompoundRuntimeData* fields = builder.createCompound(record.size());
    for (const Field& field : fFields) {
      if (auto* data = createFieldData(builder, entry, field, record, pvMap)) fields->setValue(field.index, data);
    }
    list->setValue(r, fields);
  }
  return list;
}

}  // namespace mech
