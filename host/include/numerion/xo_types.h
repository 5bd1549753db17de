#pragma once

// The object registry's values, and the data types that carry them to and from host arrays.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <numerion/ny.h>

class XOClass;
class XOInterface;

/// One reference to a registry object. Equal objects are equal pointers.
using XORef = std::shared_ptr<XOInterface>;
using XOVector = std::vector<XORef>;

/// The value of a property, an argument or a result. The first alternative is "none"; `int32_t` is an enumeration's
/// item.
using XOValue = std::variant<std::monostate, double, bool, int32_t, std::string, std::vector<double>,
                             std::vector<std::string>, XORef, XOVector>;

/// Tells a script that its request to the registry was refused.
class __attribute__((visibility("default"))) GenericException : public NumerionError {
 public:
  using NumerionError::NumerionError;
};

/// A host array of one object (the empty matrix for null), or a column of them. It holds a reference to each.
NyPtr nyCreateObject(XORef object);
NyPtr nyCreateObjectVector(XOVector objects);
bool nyIsObject(const nyArray* array);
/// The objects of such an array; none for any other array.
std::span<const XORef> nyGetObjects(const nyArray* array);

/// Carries the values of one data type to and from host arrays.
class __attribute__((visibility("default"))) NumerionConversion {
 public:
  virtual ~NumerionConversion() = default;
  /// Throws GenericException for an array that is no value of the type.
  virtual XOValue fromHostArray(const nyArray* array) const = 0;
  /// "None" gives the type's zero value.
  virtual NyPtr toHostArray(const XOValue& value) const = 0;
};

/// A named data type. Types live until the process ends.
class __attribute__((visibility("default"))) XODataType {
 public:
  XODataType(std::string name, std::unique_ptr<NumerionConversion> conversion)
      : name_(std::move(name)), conversion_(std::move(conversion)) {}
  virtual ~XODataType() = default;

  const std::string& name() const { return name_; }
  const NumerionConversion& conversion() const { return *conversion_; }

 private:
  std::string name_;
  std::unique_ptr<NumerionConversion> conversion_;
};

struct XOTypeRepository {
  /// Keeps the type and returns it, unless one of that name is there already: then that one is returned.
  static const XODataType& addType(std::unique_ptr<XODataType> type);
  /// Adds an enumeration whose item i has the value i. The host writes an item's text or value, and reads its text.
  static const XODataType& addEnum(std::string name, std::vector<std::string> items);
  /// Throws GenericException for an unknown name.
  static const XODataType& getType(std::string_view name);
};

/// "double": a `double`.
struct DoubleDataType {
  static const XODataType& getType();
};

/// "on/off": a `bool`. The host writes "on", "off" or a scalar, and reads the text.
struct OnOffBooleanType {
  static const XODataType& getType();
};

/// "string": a `std::string`.
struct StringType {
  static const XODataType& getType();
};

/// "NReals": a `std::vector<double>` of any length, which the host reads as a row.
struct NRealsDataType {
  static const XODataType& getType();
};

/// "NStrings": a `std::vector<std::string>`, which the host reads as a column of cells.
struct NStringsDataType {
  static const XODataType& getType();
};

/// An `XORef` to an object of a class or one derived from it (without a class: of any). Null is the empty array.
struct XOInterfaceType {
  static const XODataType& getType();
  static const XODataType& getType(const XOClass& objectClass);
};

/// An `XOVector` of such objects, none of them null.
struct XOInterfaceVectorType {
  static const XODataType& getType(const XOClass& objectClass);
};
