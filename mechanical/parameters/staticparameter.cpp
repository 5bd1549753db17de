#include "mechanical/parameters/staticparameter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "mechanical/core/error.h"
#include "mechanical/core/text.h"

namespace mech {
namespace {

constexpr const char* kIsNumeric = "nyIsNumeric(pa)";

template <class Kind>
const Kind* singleton() {
  static const Kind kInstance;
  return &kInstance;
}

double firstNumber(const StaticParameterEntry& entry, const nyArray* value) {
  const std::span<const double> values = nyGetDoubles(value);
  qvAssert(!values.empty(), kIsNumeric, entry.name);
  return values.front();
}

}  // namespace

const nyArray* findParameterValue(const ParameterValues& pvMap, std::string_view name) {
  const auto found = pvMap.find(name);
  qvAssert(found != pvMap.end(), "iter != pvMap.end()", name);
  return found->second;
}

const StringParameter* StringParameter::instance() { return singleton<StringParameter>(); }
const OnOffBooleanParameter* OnOffBooleanParameter::instance() { return singleton<OnOffBooleanParameter>(); }
const TrueFalseBooleanParameter* TrueFalseBooleanParameter::instance() {
  return singleton<TrueFalseBooleanParameter>();
}
const IntegerParameter* IntegerParameter::instance() { return singleton<IntegerParameter>(); }
const DoubleParameter* DoubleParameter::instance() { return singleton<DoubleParameter>(); }
const DoubleArrayParameter* DoubleArrayParameter::instance() { return singleton<DoubleArrayParameter>(); }

std::unique_ptr<StaticData> StringStaticParameter::createData(const StaticParameterEntry& entry, const nyArray* value,
                                                              const ParameterValues& /*pvMap*/) const {
  qvAssert(nyIsChar(value), "nyIsChar(pa)", entry.name);
  return fromString(entry, nyArrayToString(value));
}

std::unique_ptr<StaticData> StringParameter::fromString(const StaticParameterEntry& /*entry*/,
                                                        const std::string& text) const {
  return std::make_unique<StringData>(text);
}

EnumStrParameter::EnumStrParameter(std::initializer_list<Choice> choices) {
  for (const Choice& choice : choices) {
    addEntry(choice.text, choice.value);
  }
}

void EnumStrParameter::addEntry(std::string_view text, int value) { fTable[lowerCase(text)] = value; }

std::unique_ptr<StaticData> EnumStrParameter::fromString(const StaticParameterEntry& /*entry*/,
                                                         const std::string& text) const {
  const std::string key = lowerCase(text);
  const auto found = fTable.find(key);
  qvAssert(found != fTable.end(), "iter != table.end()", key);
  return std::make_unique<IntegerData>(found->second);
}

std::unique_ptr<StaticData> OnOffBooleanParameter::fromString(const StaticParameterEntry& /*entry*/,
                                                              const std::string& text) const {
  return std::make_unique<BooleanData>(text == "on");
}

std::unique_ptr<StaticData> TrueFalseBooleanParameter::fromString(const StaticParameterEntry& /*entry*/,
                                                                  const std::string& text) const {
  return std::make_unique<BooleanData>(text == "true");
}

std::unique_ptr<StaticData> IntegerParameter::createData(const StaticParameterEntry& entry, const nyArray* value,
                                                         const ParameterValues& /*pvMap*/) const {
  using Limits = std::numeric_limits<std::int32_t>;
  const double number = std::trunc(firstNumber(entry, value));
  qvAssert(number >= Limits::min() && number <= Limits::max(), kIsNumeric, entry.name);
  return std::make_unique<IntegerData>(static_cast<std::int32_t>(number));
}

std::unique_ptr<StaticData> DoubleParameter::createData(const StaticParameterEntry& entry, const nyArray* value,
                                                        const ParameterValues& /*pvMap*/) const {
  return std::make_unique<DoubleData>(firstNumber(entry, value));
}

std::unique_ptr<StaticData> DoubleArrayParameter::createData(const StaticParameterEntry& entry, const nyArray* value,
                                                             const ParameterValues& /*pvMap*/) const {
  qvAssert(nyIsFullDouble(value), kIsNumeric, entry.name);
  const std::span<const double> values = nyGetDoubles(value);
  return std::make_unique<DoubleArrayData>(std::vector(values.begin(), values.end()));
}

StaticParameterTable::StaticParameterTable(std::initializer_list<StaticParameterEntry> entries) {
  for (const StaticParameterEntry& entry : entries) {
    add(entry.name, entry.dialogIndex, entry.kind);
  }
}

void StaticParameterTable::add(std::string name, int dialogIndex, const StaticParameter* kind) {
  fEntries.push_back({std::move(name), dialogIndex, kind});
  fSize = std::max(fSize, dialogIndex + 1);
}

std::unique_ptr<CompoundStaticData> StaticParameterTable::build(const ParameterValues& pvMap) const {
  auto compound = std::make_unique<CompoundStaticData>(fSize);
  for (const StaticParameterEntry& entry : fEntries) {
    compound->setValue(entry.dialogIndex, entry.kind->createData(entry, findParameterValue(pvMap, entry.name), pvMap));
  }
  return compound;
}

}  // namespace mech
