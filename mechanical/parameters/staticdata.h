// The values of a block's structural settings: read once for each compile, and never tuned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mechanical/core/checksum.h"

namespace mech {

enum StaticDataType { STRING_DATA, INTEGER_DATA, DOUBLE_DATA, DOUBLE_ARRAY_DATA, BOOLEAN_DATA, COMPOUND_DATA };

class StaticData {
 public:
  virtual ~StaticData() = default;
  virtual StaticDataType getType() const = 0;
  /// Feeds the bytes of the value alone: no tag, length or separator.
  virtual void updateChecksum(Checksum& checksum) const = 0;
};

template <class Value, StaticDataType Type>
class StaticValue final : public StaticData {
 public:
  explicit StaticValue(Value value) : fValue(std::move(value)) {}

  const Value& getValue() const { return fValue; }
  StaticDataType getType() const override { return Type; }
  void updateChecksum(Checksum& checksum) const override { checksum.update(fValue); }

 private:
  Value fValue;
};

using StringData = StaticValue<std::string, STRING_DATA>;
using IntegerData = StaticValue<std::int32_t, INTEGER_DATA>;
using DoubleData = StaticValue<double, DOUBLE_DATA>;
using DoubleArrayData = StaticValue<std::vector<double>, DOUBLE_ARRAY_DATA>;
using BooleanData = StaticValue<bool, BOOLEAN_DATA>;

/// A block's values by dialog index, or a record's by field. A child is null where nothing is declared.
class CompoundStaticData final : public StaticData {
 public:
  explicit CompoundStaticData(std::size_t size = 0) : fData(size) {}

  std::size_t size() const { return fData.size(); }
  const StaticData* getValue(std::size_t i) const;
  void setValue(std::size_t i, std::unique_ptr<StaticData> data);

  // Each asserts the type of child i.
  const std::string& getString(std::size_t i) const;
  std::int32_t getInteger(std::size_t i) const;
  double getDouble(std::size_t i) const;
  const std::vector<double>& getDoubleArray(std::size_t i) const;
  bool getBoolean(std::size_t i) const;
  const CompoundStaticData& getCompound(std::size_t i) const;

  /// The choice read by an EnumStrParameter that was filled with enumerators of Enum.
  template <class Enum>
  Enum getEnum(std::size_t i) const {
    return static_cast<Enum>(getInteger(i));
  }

  StaticDataType getType() const override { return COMPOUND_DATA; }
  void updateChecksum(Checksum& checksum) const override;

 private:
  template <class Data>
  const Data& getChild(std::size_t i, StaticDataType type, const char* condition) const;

  std::vector<std::unique_ptr<StaticData>> fData;
};

}  // namespace mech
