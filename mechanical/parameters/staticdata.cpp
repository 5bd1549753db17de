#include "mechanical/parameters/staticdata.h"

#include "mechanical/core/error.h"

namespace mech {

const StaticData* CompoundStaticData::getValue(std::size_t i) const {
  qvAssert(i < fData.size(), "i < data.size()");
  return fData[i].get();
}

void CompoundStaticData::setValue(std::size_t i, std::unique_ptr<StaticData> data) {
  qvAssert(i < fData.size(), "i < data.size()");
  fData[i] = std::move(data);
}

template <class Data>
const Data& CompoundStaticData::getChild(std::size_t i, StaticDataType type, const char* condition) const {
  const StaticData* child = getValue(i);
  qvAssert(child && child->getType() == type, condition);
  return static_cast<const Data&>(*child);
}

const std::string& CompoundStaticData::getString(std::size_t i) const {
  return getChild<StringData>(i, STRING_DATA, "getValue(i)->getType() == STRING_DATA").getValue();
}

std::int32_t CompoundStaticData::getInteger(std::size_t i) const {
  return getChild<IntegerData>(i, INTEGER_DATA, "getValue(i)->getType() == INTEGER_DATA").getValue();
}

double CompoundStaticData::getDouble(std::size_t i) const {
  return getChild<DoubleData>(i, DOUBLE_DATA, "getValue(i)->getType() == DOUBLE_DATA").getValue();
}

const std::vector<double>& CompoundStaticData::getDoubleArray(std::size_t i) const {
  return getChild<DoubleArrayData>(i, DOUBLE_ARRAY_DATA, "getValue(i)->getType() == DOUBLE_ARRAY_DATA").getValue();
}

bool CompoundStaticData::getBoolean(std::size_t i) const {
  return getChild<BooleanData>(i, BOOLEAN_DATA, "getValue(i)->getType() == BOOLEAN_DATA").getValue();
}

const CompoundStaticData& CompoundStaticData::getCompound(std::size_t i) const {
  return getChild<CompoundStaticData>(i, COMPOUND_DATA, "getValue(i)->getType() == COMPOUND_DATA");
}

void CompoundStaticData::updateChecksum(Checksum& checksum) const {
  for (const auto& child : fData) {
    if (child) {
      child->updateChecksum(checksum);
    }
  }
}

}  // namespace mech
