// Works with registry objects as a script does.
#pragma once

#include <numerion/kub.h>
#include <numerion/xo.h>

#include <string>
#include <vector>

namespace test {

// These overloads let `setProperty` and `callMethod` take plain C++ values; the argument's type
// picks the array that is made.
inline NyPtr hostValue(double number) { return nyCreateDoubleScalar(number); }
inline NyPtr hostValue(const std::string& text) { return nyCreateString(text); }
inline NyPtr hostValue(const XORef& object) { return nyCreateObject(object); }
inline NyPtr hostValue(const XOVector& objects) { return nyCreateObjectVector(objects); }
// Duplicated, so that the result is owned separately, as with the other overloads, and the caller
// keeps its own array.
inline NyPtr hostValue(const NyPtr& array) { return nyDuplicateArray(array.get()); }
/// A row.
inline NyPtr hostValue(const std::vector<double>& numbers) {
  return nyCreateDoubleMatrix(1, numbers.size(), numbers.data());
}

inline XOVector objectsIn(const NyPtr& array) {
  const auto objects = nyGetObjects(array.get());
  return {objects.begin(), objects.end()};
}

/// Null for an empty array.
inline XORef objectIn(const NyPtr& array) { return nyIsEmpty(array.get()) ? nullptr : objectsIn(array).at(0); }

inline std::string getText(const XORef& object, const std::string& property) {
  return nyArrayToString(object->get(property).get());
}

inline std::vector<double> getNumbers(const XORef& object, const std::string& property) {
  // Named, so that the array lives until its numbers have been copied out.
  const NyPtr value = object->get(property);
  const auto numbers = nyGetDoubles(value.get());
  return {numbers.begin(), numbers.end()};
}

inline XORef getObject(const XORef& object, const std::string& property) { return objectIn(object->get(property)); }

inline XOVector getObjects(const XORef& object, const std::string& property) {
  return objectsIn(object->get(property));
}

template <class Value>
void setProperty(const XORef& object, const std::string& property, const Value& value) {
  // The temporary array lives until `set` returns.
  object->set(property, hostValue(value).get());
}

/// Calls a method with the object as its first argument.
template <class... Values>
NyPtr callMethod(const XORef& object, const std::string& method, const Values&... arguments) {
  // The braces list raw pointers to temporary arrays, which last until the end of this statement,
  // past the call. With two arguments the method gets three inputs.
  return object->getClass().invoke(method, {hostValue(object).get(), hostValue(arguments).get()...});
}

/// The text with which the registry refuses `request`; empty when it does not.
template <class Request>
std::string refusalOf(Request request) {
  // Only GenericException counts as a refusal; other exceptions go through to the test. A refusal
  // with an empty text would look like success.
  try {
    request();
  } catch (const GenericException& error) {
    return error.what();
  }
  return "";
}

}  // namespace test
