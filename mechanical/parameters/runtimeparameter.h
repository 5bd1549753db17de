// How a block class declares its tunable parameters, whose values join the machine's parameter vector.
#pragma once

#include <initializer_list>

#include "mechanical/messages/messages.h"
#include "mechanical/parameters/staticparameter.h"
#include "mechanical/runtime/runtimedatabuilder.h"

namespace mech {

class RuntimeParameter;

struct RuntimeParameterEntry {
  std::string name;
  int dialogIndex = 0;
  const RuntimeParameter* kind = nullptr;
  Message message = MC_GenericError;  ///< raised when the value is rejected
};

/// A kind of tunable parameter.
class RuntimeParameter {
 public:
  virtual ~RuntimeParameter() = default;
  /// The result belongs to the builder's context.
  virtual GenericRuntimeData* createData(RuntimeDataBuilder& builder, const RuntimeParameterEntry& entry,
                                         const nyArray* value, const CompoundStaticData& staticData,
                                         const ParameterValues& pvMap) const = 0;
};

/// One array of real, finite numbers in a given shape.
class BasicRuntimeDataParameter final : public RuntimeParameter {
 public:
  static const BasicRuntimeDataParameter* forType(RuntimeData::Type type);

  GenericRuntimeData* createData(RuntimeDataBuilder& builder, const RuntimeParameterEntry& entry, const nyArray* value,
                                 const CompoundStaticData& staticData, const ParameterValues& pvMap) const override;

 private:
  explicit BasicRuntimeDataParameter(RuntimeData::Type type) : fType(type) {}

  RuntimeData::Type fType;
};

/// The tunable parameters of a block class. Their indexes are a space of their own, apart from the static ones.
class RuntimeParameterTable {
 public:
  RuntimeParameterTable(std::initializer_list<RuntimeParameterEntry> entries = {});

  /// The kind must outlive the table.
  void add(std::string name, int dialogIndex, const RuntimeParameter* kind, Message message);

  /// Reads one block: child i is the parameter of dialog index i. The values join the parameter vector in the order
  /// of the entries' names.
  CompoundRuntimeData* build(RuntimeDataBuilder& builder, const CompoundStaticData& staticData,
                             const ParameterValues& pvMap) const;

 private:
  std::vector<RuntimeParameterEntry> fEntries;  ///< sorted by name
  int fSize = 0;
};

}  // namespace mech
