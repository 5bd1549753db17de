#pragma once

// The object registry: shows a plug-in's objects to the host as instances of classes with properties and methods.
// Packages and classes live until the process ends, and may be declared from static initialisers.
//
//   XOClass& pointClass = XOApplication::get("shapes").addClass("Point");
//   XOBinder<Point>(pointClass)
//       .defaultConstructor()
//       .field("X", &Point::x)
//       .property("Length", [](const Point& point) { return point.length(); })
//       .method("scale", {&DoubleDataType::getType()}, nullptr, [](Point& point, XOArgs args) { ... });

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <numerion/xo_types.h>

class XOApplication;

/// Counts the failures of XOInterface::setE.
class XOErrorStatus {
 public:
  void addError(std::string message) { messages_.push_back(std::move(message)); }
  size_t getNumberOfErrors() const { return messages_.size(); }
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  std::vector<std::string> messages_;
};

/// The registry's face of one object.
class XOInterface {
 public:
  XOInterface(const XOClass& objectClass, std::shared_ptr<void> object)
      : class_(&objectClass), object_(std::move(object)) {}

  /// An interface that shares in owning `object`, until its last reference goes.
  static XORef create(const XOClass& objectClass, std::shared_ptr<void> object) {
    return std::make_shared<XOInterface>(objectClass, std::move(object));
  }
  /// An interface to an object owned elsewhere, whose owner calls `detach` before destroying it.
  static XORef borrow(const XOClass& objectClass, void* object) {
    return create(objectClass, std::shared_ptr<void>(std::shared_ptr<void>(), object));
  }

  const XOClass& getClass() const { return *class_; }
  /// Null when there is none. `T` must be the very type that the object was handed over as, not a base of it.
  template <class T>
  T* object() const {
    return static_cast<T*>(object_.get());
  }
  /// Lets go of the object. From now on properties read as their zero values and ignore writes.
  void detach() { object_.reset(); }

  /// Hangs this interface below `parent`, which it then keeps alive.
  void addBelow(XORef parent) { parent_ = std::move(parent); }
  const XORef& parent() const { return parent_; }

  /// Property access as a script has it; a refusal is a GenericException.
  NyPtr get(std::string_view property) const;
  void set(std::string_view property, const nyArray* value) const;
  /// Sets a property from a plug-in, and counts a refusal in `status`.
  void setE(std::string_view property, const XOValue& value, XOErrorStatus& status) const;

 private:
  const XOClass* class_;
  XORef parent_;
  std::shared_ptr<void> object_;
};

/// A property. Its functions receive the interface's object, never null.
struct XOPropInfo {
  std::string name;
  const XODataType* type = nullptr;
  std::function<XOValue(void* object)> get;
  /// Empty for a read-only property.
  std::function<void(void* object, XOValue&& value)> set;
};

using XOArgs = std::span<const XOValue>;

/// One way to call a method. The object, if there is one, counts as an argument.
struct XOMethodSignature {
  std::vector<const XODataType*> arguments;
  /// Null for no result.
  const XODataType* result = nullptr;
  std::function<XOValue(XOArgs)> invoke;
};

/// A method. A call goes to the first signature whose types accept the arguments.
struct XOMethodInfo {
  std::string name;
  std::vector<XOMethodSignature> signatures;
};

/// A class record, made by its package. What it inherits is looked up at each use.
class XOClass {
 public:
  XOClass(const XOApplication& package, std::string name) : package_(&package), name_(std::move(name)) {}
  XOClass(const XOClass&) = delete;
  XOClass& operator=(const XOClass&) = delete;

  void setSuperClass(const XOClass& superClass) { superClass_ = &superClass; }
  /// Lets scripts construct the class.
  void setConstructor(std::function<XORef()> constructor) { constructor_ = std::move(constructor); }
  void addProperty(XOPropInfo property) { properties_.push_back(std::move(property)); }
  /// The signatures of methods with one name add up.
  void addMethod(XOMethodInfo method) { methods_.push_back(std::move(method)); }
  /// Names the interfaces under which the host's bridge to other languages knows the class.
  void setJavaInterfaces(std::vector<std::string> names) { javaInterfaces_ = std::move(names); }

  const std::string& name() const { return name_; }
  const XOApplication& package() const { return *package_; }
  const std::vector<std::string>& javaInterfaces() const { return javaInterfaces_; }
  bool isA(const XOClass& other) const;
  /// Inherited properties first.
  std::vector<const XOPropInfo*> properties() const;
  /// Null when there is none.
  const XOPropInfo* findProperty(std::string_view name) const;

  /// Throws GenericException for a class without constructor.
  XORef createObject() const;
  /// Calls a method; the result is the empty matrix when it has none. A refusal is a GenericException.
  NyPtr invoke(std::string_view method, NyArgs arguments) const;
  NyPtr invoke(std::string_view method, std::initializer_list<const nyArray*> arguments) const {
    return invoke(method, NyArgs(arguments));
  }

 private:
  const XOApplication* package_;
  std::string name_;
  const XOClass* superClass_ = nullptr;
  std::function<XORef()> constructor_;
  std::vector<XOPropInfo> properties_;
  std::vector<XOMethodInfo> methods_;
  std::vector<std::string> javaInterfaces_;
};

/// A package: a name space of classes.
class XOApplication {
 public:
  /// Runs `work`, and turns the plug-in's own exceptions into what the registry understands.
  using Guard = void (*)(const std::function<void()>& work);

  /// The package of that name, made on first use.
  static XOApplication& get(std::string_view name);

  XOClass& addClass(std::string name) { return classes_.emplace_back(*this, std::move(name)); }
  /// A class that shares the package's guard but cannot be found by name.
  XOClass& addUnlistedClass(std::string name) { return unlistedClasses_.emplace_back(*this, std::move(name)); }
  /// Null when there is none.
  const XOClass* findClass(std::string_view name) const;

  /// Every constructor, property function and method of the package's classes runs inside the guard.
  void setGuard(Guard guard) { guard_ = guard; }
  void runGuarded(const std::function<void()>& work) const { guard_ ? guard_(work) : work(); }

 private:
  std::deque<XOClass> classes_;
  std::deque<XOClass> unlistedClasses_;
  Guard guard_ = nullptr;
};

/// The built-in data type that holds a `Value`.
template <class Value>
const XODataType& xoTypeOf() {
  if constexpr (std::is_same_v<Value, double>) {
    return DoubleDataType::getType();
  } else if constexpr (std::is_same_v<Value, bool>) {
    return OnOffBooleanType::getType();
  } else if constexpr (std::is_same_v<Value, std::string>) {
    return StringType::getType();
  } else if constexpr (std::is_same_v<Value, std::vector<double>>) {
    return NRealsDataType::getType();
  } else {
    static_assert(std::is_same_v<Value, std::vector<std::string>>, "name the property's data type");
    return NStringsDataType::getType();
  }
}

/// Declares the members of a class whose objects are of type `T`.
///
/// A getter takes a `T&` and returns an alternative of XOValue or an enumeration; a setter takes a `T&` and what the
/// getter returns. Without a setter the property is read-only, and without a data type it has the built-in one.
template <class T>
class XOBinder {
 public:
  explicit XOBinder(XOClass& objectClass) : class_(objectClass) {}

  XOClass& record() const { return class_; }

  /// Scripts construct a `T()`, which its interface owns.
  XOBinder& defaultConstructor() {
    class_.setConstructor([&objectClass = class_] { return XOInterface::create(objectClass, std::make_shared<T>()); });
    return *this;
  }

  template <std::invocable<T&> Getter, class Setter = std::nullptr_t>
  XOBinder& property(std::string name, const XODataType& type, Getter getter, Setter setter = nullptr) {
    using Value = ValueOf<Getter>;
    using Stored = std::conditional_t<std::is_enum_v<Value>, int32_t, Value>;
    XOPropInfo info{std::move(name), &type};
    info.get = [getter](void* object) {
      return XOValue(std::in_place_type<Stored>, static_cast<Stored>(std::invoke(getter, *static_cast<T*>(object))));
    };
    if constexpr (!std::is_null_pointer_v<Setter>) {
      info.set = [setter = std::move(setter)](void* object, XOValue&& value) {
        std::invoke(setter, *static_cast<T*>(object), static_cast<Value>(std::get<Stored>(std::move(value))));
      };
    }
    class_.addProperty(std::move(info));
    return *this;
  }

  template <std::invocable<T&> Getter, class Setter = std::nullptr_t>
  XOBinder& property(std::string name, Getter getter, Setter setter = nullptr) {
    return property(std::move(name), xoTypeOf<ValueOf<Getter>>(), std::move(getter), std::move(setter));
  }

  /// A data member that scripts read and write.
  template <class Value>
  XOBinder& field(std::string name, const XODataType& type, Value T::* member) {
    return property(std::move(name), type, member,
                    [member](T& object, Value value) { object.*member = std::move(value); });
  }

  template <class Value>
  XOBinder& field(std::string name, Value T::* member) {
    return field(std::move(name), xoTypeOf<Value>(), member);
  }

  /// A signature that begins with the object. `body` takes a `T&` and the further arguments, and may return a result.
  template <class Body>
  XOBinder& method(std::string name, std::vector<const XODataType*> arguments, const XODataType* result, Body body) {
    arguments.insert(arguments.begin(), &XOInterfaceType::getType(class_));
    auto invoke = [body](XOArgs args) -> XOValue {
      const auto& self = std::get<XORef>(args[0]);
      T* object = self ? self->object<T>() : nullptr;
      if (!object) throw GenericException("The method needs a valid object.");
      if constexpr (std::is_void_v<std::invoke_result_t<Body, T&, XOArgs>>) {
        body(*object, args.subspan(1));
        return {};
      } else {
        return body(*object, args.subspan(1));
      }
    };
    class_.addMethod({std::move(name), {{std::move(arguments), result, invoke}}});
    return *this;
  }

 private:
  template <class Getter>
  using ValueOf = std::decay_t<std::invoke_result_t<Getter, T&>>;

  XOClass& class_;
};
