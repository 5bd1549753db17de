// The variables of a machine's run-time data program. Its RuntimeDataContext owns them all, and they never move.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/records/mechanism.h"

namespace mech {

class CCodeBuilder;
class RuntimeDataContext;

class GenericRuntimeData {
 public:
  enum Kind { DATA, COMPOUND };

  virtual ~GenericRuntimeData() = default;
  virtual Kind getType() const = 0;
  /// Records the full name of the block whose parameter this is. Only once.
  virtual void setBlock(const std::string& block) = 0;
};

/// An array of doubles, column-major: a tunable parameter, or a work item derived from parameters.
class RuntimeData final : public GenericRuntimeData {
 public:
  /// The shapes of a tunable value; also the codes of qvArrayRead.type.
  enum Type : int {
    SCALAR,
    VECTOR3,  ///< three elements in any shape
    VECTOR4,  ///< four elements in any shape
    MATRIX3X3,
    ROW,  ///< 1 x N, not empty
    NUM_RUNTIME_DATA_TYPES
  };

  /// The vector that holds the item when the program is run again.
  enum class Location { Input, Work };

  RuntimeData(std::string_view name, std::span<double> values, Location location, std::size_t offset)
      : fName(name), fValues(values), fLocation(location), fOffset(offset) {}

  Kind getType() const override { return DATA; }
  void setBlock(const std::string& block) override;

  /// The parameter's name and block; both empty for a work item.
  const std::string& getName() const { return fName; }
  const std::string& getBlock() const { return fBlock; }

  int getValueSize() const { return static_cast<int>(fValues.size()); }
  /// The values as computed so far in this compile. Tuning does not change them.
  double* getValues() const { return fValues.data(); }
  Location getLocation() const { return fLocation; }
  std::size_t getOffset() const { return fOffset; }

  /// The record through which the engine reads the current values. The first call binds it as an output.
  qvArrayRead* getHandle(RuntimeDataContext& context) const;

  /// Element i in generated code, and a pointer to it.
  std::string elementExpression(const CCodeBuilder& builder, int i = 0) const;
  std::string addressExpression(const CCodeBuilder& builder, int i = 0) const;

 private:
  std::string fName;
  std::string fBlock;
  std::span<double> fValues;
  Location fLocation;
  std::size_t fOffset;
  mutable qvArrayRead* fHandle = nullptr;
};

/// A block's tunable values by dialog index, or a record's by field. A child is null where nothing is declared.
class CompoundRuntimeData final : public GenericRuntimeData {
 public:
  explicit CompoundRuntimeData(std::size_t size = 0) : fData(size) {}

  Kind getType() const override { return COMPOUND; }
  void setBlock(const std::string& block) override;

  std::size_t size() const { return fData.size(); }
  GenericRuntimeData* getValue(std::size_t idx) const;
  void setValue(std::size_t idx, GenericRuntimeData* data);

  // Each asserts the kind of the child.
  RuntimeData* getData(std::size_t idx) const;
  CompoundRuntimeData* getCompound(std::size_t idx) const;

 private:
  std::vector<GenericRuntimeData*> fData;
};

}  // namespace mech
