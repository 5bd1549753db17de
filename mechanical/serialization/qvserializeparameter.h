// The kinds of dialog parameter that hold a list of serialized records. Both give a compound with one child for each
// record, itself a compound with one child for each field, which is null unless the field is declared.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mechanical/core/error.h"
#include "mechanical/parameters/runtimeparameter.h"
#include "mechanical/serialization/qvserialize.h"

namespace mech {

/// Reads the records' structural fields from the parameter's text.
class QVSerializeStaticParameter final : public StaticParameter {
 public:
  struct Field {
    size_t index;
    const StringStaticParameter* kind;
  };

  QVSerializeStaticParameter(QVSerialize prototype, std::vector<Field> fields)
      : fPrototype(std::move(prototype)), fFields(std::move(fields)) {}

  std::unique_ptr<StaticData> createData(const StaticParameterEntry& entry, const nyArray* value,
                                         const ParameterValues& pvMap) const override;

 private:
  QVSerialize fPrototype;
  std::vector<Field> fFields;
};

/// Reads the records' tunable fields, whose evaluated values the host supplies as further parameters of the block.
class QVSerializeRuntimeParameter final : public RuntimeParameter {
 public:
  /// Each function is given the record's static data.
  struct Field {
    size_t index;
    /// The block parameter that carries the value; empty if the field has none in this record.
    std::function<std::string(const CompoundStaticData&)> name;
    std::function<const RuntimeParameter*(const CompoundStaticData&)> kind;
    /// What is raised when the kind rejects the value.
    std::function<ErrExcept(const CompoundStaticData&)> error;
  };

  /// `staticIndex` is the dialog index of the QVSerializeStaticParameter that reads the same records.
  explicit QVSerializeRuntimeParameter(size_t staticIndex, std::vector<Field> fields = {})
      : fStaticIndex(staticIndex), fFields(std::move(fields)) {}

  void addRuntimeField(Field field) { fFields.push_back(std::move(field)); }

  GenericRuntimeData* createData(RuntimeDataBuilder& builder, const RuntimeParameterEntry& entry, const nyArray* value,
                                 const CompoundStaticData& staticData, const ParameterValues& pvMap) const override;

 private:
  size_t fStaticIndex;
  std::vector<Field> fFields;
};

}  // namespace mech
