#include <numerion/xo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "common/immortal.h"

namespace {

/// A conversion for values of one alternative of XOValue.
template <class Value>
class ConversionOf : public NumerionConversion {
 public:
  XOValue fromHostArray(const nyArray* array) const final { return XOValue(std::in_place_type<Value>, read(array)); }

  NyPtr toHostArray(const XOValue& value) const final {
    if (std::holds_alternative<std::monostate>(value)) return write(Value());
    if (const auto* held = std::get_if<Value>(&value)) return write(*held);
    throw GenericException("The value is of another data type.");
  }

 private:
  virtual Value read(const nyArray* array) const = 0;
  virtual NyPtr write(const Value& value) const = 0;
};

void require(bool condition, const std::string& whatItMustBe) {
  if (!condition) throw GenericException("Parameter must be " + whatItMustBe + ".");
}

bool isScalar(const nyArray* array) {
  return (nyIsDouble(array) || nyIsLogical(array)) && nyGetNumberOfElements(array) == 1;
}

class DoubleConversion final : public ConversionOf<double> {
  double read(const nyArray* array) const override {
    require(isScalar(array), "a scalar");
    return nyGetScalar(array);
  }
  NyPtr write(const double& value) const override { return nyCreateDoubleScalar(value); }
};

class OnOffConversion final : public ConversionOf<bool> {
  bool read(const nyArray* array) const override {
    if (isScalar(array)) return nyGetScalar(array) != 0;
    const std::string text = nyArrayToString(array);
    require(text == "on" || text == "off", "'on' or 'off'");
    return text == "on";
  }
  NyPtr write(const bool& value) const override { return nyCreateString(value ? "on" : "off"); }
};

class StringConversion final : public ConversionOf<std::string> {
  std::string read(const nyArray* array) const override {
    require(nyIsChar(array), "a string");
    return nyArrayToString(array);
  }
  NyPtr write(const std::string& value) const override { return nyCreateString(value); }
};

class RealsConversion final : public ConversionOf<std::vector<double>> {
  std::vector<double> read(const nyArray* array) const override {
    require(nyIsFullDouble(array), "a double array");
    const auto values = nyGetDoubles(array);
    return {values.begin(), values.end()};
  }
  NyPtr write(const std::vector<double>& values) const override {
    return nyCreateDoubleMatrix(1, values.size(), values.data());
  }
};

class StringsConversion final : public ConversionOf<std::vector<std::string>> {
  std::vector<std::string> read(const nyArray* array) const override {
    std::vector<std::string> texts;
    while (nyIsChar(nyGetCell(array, texts.size()))) texts.push_back(nyArrayToString(nyGetCell(array, texts.size())));
    require(nyIsCell(array) && texts.size() == nyGetNumberOfElements(array), "a cell array of strings");
    return texts;
  }
  NyPtr write(const std::vector<std::string>& texts) const override {
    NyPtr cells = nyCreateCellMatrix(texts.size(), 1);
    for (size_t i = 0; i < texts.size(); ++i) nySetCell(cells.get(), i, nyCreateString(texts[i]));
    return cells;
  }
};

class EnumConversion final : public ConversionOf<int32_t> {
 public:
  explicit EnumConversion(std::vector<std::string> items) : items_(std::move(items)) {}

 private:
  int32_t read(const nyArray* array) const override {
    if (isScalar(array)) return checked(nyGetScalar(array));
    return checked(std::ranges::find(items_, nyArrayToString(array)) - items_.begin());
  }
  NyPtr write(const int32_t& value) const override { return nyCreateString(items_[checked(value)]); }

  int32_t checked(double value) const {
    if (value >= 0 && value < items_.size() && value == std::floor(value)) return static_cast<int32_t>(value);
    std::string choices;
    for (const std::string& item : items_) choices += (choices.empty() ? "'" : ", '") + item + "'";
    throw GenericException("Parameter must be one of " + choices + ".");
  }

  std::vector<std::string> items_;
};

/// The objects of an array, all of `objectClass` (null: of any class). Every empty array but a text holds no objects.
XOVector readObjects(const nyArray* array, const XOClass* objectClass) {
  const auto objects = nyGetObjects(array);
  const auto fits = [&](const XORef& object) {
    return object && (!objectClass || object->getClass().isA(*objectClass));
  };
  require(!nyIsChar(array) && objects.size() == nyGetNumberOfElements(array) && std::ranges::all_of(objects, fits),
          objectClass ? "of class '" + objectClass->name() + "'" : "an object");
  return {objects.begin(), objects.end()};
}

class ObjectConversion final : public ConversionOf<XORef> {
 public:
  explicit ObjectConversion(const XOClass* objectClass) : class_(objectClass) {}

 private:
  XORef read(const nyArray* array) const override {
    const XOVector objects = readObjects(array, class_);
    // A vector without objects is still a vector, which matters in choosing a signature.
    require(objects.size() == 1 || !nyIsObject(array), "a single object");
    return objects.empty() ? nullptr : objects.front();
  }
  NyPtr write(const XORef& object) const override { return nyCreateObject(object); }

  const XOClass* class_;
};

class ObjectVectorConversion final : public ConversionOf<XOVector> {
 public:
  explicit ObjectVectorConversion(const XOClass* objectClass) : class_(objectClass) {}

 private:
  XOVector read(const nyArray* array) const override { return readObjects(array, class_); }
  NyPtr write(const XOVector& objects) const override { return nyCreateObjectVector(objects); }

  const XOClass* class_;
};

class NamedTypes {
 public:
  NamedTypes() {
    add(std::make_unique<XODataType>("double", std::make_unique<DoubleConversion>()));
    add(std::make_unique<XODataType>("on/off", std::make_unique<OnOffConversion>()));
    add(std::make_unique<XODataType>("string", std::make_unique<StringConversion>()));
    add(std::make_unique<XODataType>("NReals", std::make_unique<RealsConversion>()));
    add(std::make_unique<XODataType>("NStrings", std::make_unique<StringsConversion>()));
  }

  const XODataType& add(std::unique_ptr<XODataType> type) {
    std::unique_ptr<XODataType>& slot = types_[type->name()];
    if (!slot) slot = std::move(type);
    return *slot;
  }

  const XODataType& get(std::string_view name) const {
    const auto found = types_.find(name);
    if (found == types_.end()) throw GenericException("Unknown data type '" + std::string(name) + "'.");
    return *found->second;
  }

 private:
  std::map<std::string, std::unique_ptr<XODataType>, std::less<>> types_;
};

NamedTypes& namedTypes() {
  static common::Immortal<NamedTypes> instance;
  return *instance;
}

/// The one type of a kind for a class. Class names repeat across packages, so these types are not kept by name.
template <class Conversion>
const XODataType& typeForClass(const XOClass* objectClass, const std::string& name) {
  static common::Immortal<std::map<const XOClass*, XODataType>> types;
  return types->try_emplace(objectClass, name, std::make_unique<Conversion>(objectClass)).first->second;
}

}  // namespace

const XODataType& XOTypeRepository::addType(std::unique_ptr<XODataType> type) {
  return namedTypes().add(std::move(type));
}

const XODataType& XOTypeRepository::addEnum(std::string name, std::vector<std::string> items) {
  return addType(std::make_unique<XODataType>(std::move(name), std::make_unique<EnumConversion>(std::move(items))));
}

const XODataType& XOTypeRepository::getType(std::string_view name) { return namedTypes().get(name); }

const XODataType& DoubleDataType::getType() { return XOTypeRepository::getType("double"); }
const XODataType& OnOffBooleanType::getType() { return XOTypeRepository::getType("on/off"); }
const XODataType& StringType::getType() { return XOTypeRepository::getType("string"); }
const XODataType& NRealsDataType::getType() { return XOTypeRepository::getType("NReals"); }
const XODataType& NStringsDataType::getType() { return XOTypeRepository::getType("NStrings"); }

const XODataType& XOInterfaceType::getType() { return typeForClass<ObjectConversion>(nullptr, "handle"); }

const XODataType& XOInterfaceType::getType(const XOClass& objectClass) {
  return typeForClass<ObjectConversion>(&objectClass, objectClass.name());
}

const XODataType& XOInterfaceVectorType::getType(const XOClass& objectClass) {
  return typeForClass<ObjectVectorConversion>(&objectClass, objectClass.name() + " vector");
}
