#include <numerion/xo.h>

#include <algorithm>
#include <map>
#include <optional>

#include "common/immortal.h"

namespace {

const XOPropInfo& requireProperty(const XOClass& objectClass, std::string_view name) {
  const XOPropInfo* property = objectClass.findProperty(name);
  if (!property)
    throw GenericException("Class '" + objectClass.name() + "' has no property '" + std::string(name) + "'.");
  return *property;
}

/// The arguments as values of a signature's types; none when they don't fit.
std::optional<std::vector<XOValue>> convertArguments(const XOMethodSignature& signature, NyArgs arguments) {
  if (arguments.size() != signature.arguments.size()) return std::nullopt;
  std::vector<XOValue> values;
  try {
    for (size_t i = 0; i < arguments.size(); ++i) {
      values.push_back(signature.arguments[i]->conversion().fromHostArray(arguments[i]));
    }
  } catch (const GenericException&) {
    return std::nullopt;
  }
  return values;
}

}  // namespace

NyPtr XOInterface::get(std::string_view property) const {
  const XOPropInfo& info = requireProperty(*class_, property);
  XOValue value;
  if (object_) class_->package().runGuarded([&] { value = info.get(object_.get()); });
  return info.type->conversion().toHostArray(value);
}

void XOInterface::set(std::string_view property, const nyArray* value) const {
  const XOPropInfo& info = requireProperty(*class_, property);
  if (!info.set) throw GenericException("Property '" + info.name + "' is read-only.");
  XOValue converted = info.type->conversion().fromHostArray(value);
  if (object_) class_->package().runGuarded([&] { info.set(object_.get(), std::move(converted)); });
}

void XOInterface::setE(std::string_view property, const XOValue& value, XOErrorStatus& status) const {
  try {
    // By way of a host array, so that the data type checks the value as it does a script's.
    set(property, requireProperty(*class_, property).type->conversion().toHostArray(value).get());
  } catch (const GenericException& error) {
    status.addError(error.what());
  }
}

bool XOClass::isA(const XOClass& other) const { return this == &other || (superClass_ && superClass_->isA(other)); }

std::vector<const XOPropInfo*> XOClass::properties() const {
  std::vector<const XOPropInfo*> all = superClass_ ? superClass_->properties() : std::vector<const XOPropInfo*>();
  for (const XOPropInfo& property : properties_) all.push_back(&property);
  return all;
}

const XOPropInfo* XOClass::findProperty(std::string_view name) const {
  const auto found = std::ranges::find(properties_, name, &XOPropInfo::name);
  if (found != properties_.end()) return &*found;
  return superClass_ ? superClass_->findProperty(name) : nullptr;
}

XORef XOClass::createObject() const {
  XORef object;
  if (constructor_) package_->runGuarded([&] { object = constructor_(); });
  if (!object) throw GenericException("Class '" + name_ + "' cannot be constructed.");
  return object;
}

NyPtr XOClass::invoke(std::string_view method, NyArgs arguments) const {
  for (const XOClass* owner = this; owner; owner = owner->superClass_) {
    for (const XOMethodInfo& info : owner->methods_) {
      if (info.name != method) continue;
      for (const XOMethodSignature& signature : info.signatures) {
        const auto values = convertArguments(signature, arguments);
        if (!values) continue;
        XOValue result;
        package_->runGuarded([&] { result = signature.invoke(*values); });
        return signature.result ? signature.result->conversion().toHostArray(result) : nyCreateDoubleMatrix(0, 0);
      }
    }
  }
  throw GenericException("Class '" + name_ + "' has no method '" + std::string(method) + "' for these arguments.");
}

XOApplication& XOApplication::get(std::string_view name) {
  static common::Immortal<std::map<std::string, XOApplication>> packages;
  return (*packages)[std::string(name)];
}

const XOClass* XOApplication::findClass(std::string_view name) const {
  const auto found = std::ranges::find(classes_, name, &XOClass::name);
  return found == classes_.end() ? nullptr : &*found;
}
