#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "geomport/model/objects.h"

namespace geomport {

/// A member of an object, by its form: a text, reals (1, 3 or 9), a child, a list of children, or a reference.
using member_ref = std::variant<std::string*, std::span<double>, object_ptr*, object_list*, reference*>;

/// Whether a property has an element in a document.
enum class storage { document, registry_only };

struct property {
  std::string_view name;
  /// The member in an object of the property's class, or of one derived from it.
  member_ref (*member_of)(geomport_base& object);
  /// For a child, a list or a reference: the class that scripts may put there, and that defaults are made of.
  std::string_view held_class;
  storage stored_in;
};

/// A class of the model. Its name is also its tag in documents and the name of its registry class.
class model_class {
 public:
  using factory = object_ptr (*)();

  /// A class derived directly from geomport_base has no `superclass`.
  model_class(std::string_view name, const model_class* superclass, factory make, std::span<const property> own);

  /// Every class, each after its superclass.
  static std::span<const model_class* const> all();
  /// Null for a name that is no class.
  static const model_class* find(std::string_view name);

  std::string_view name() const { return name_; }
  const model_class* superclass() const { return superclass_; }
  /// Inherited properties first, in the order of their elements.
  std::span<const property> properties() const { return properties_; }
  std::span<const property> own_properties() const;

  /// A new object without parent: zeros, empty texts and lists, and a default object for each child.
  object_ptr create() const;

 private:
  std::string_view name_;
  const model_class* superclass_;
  factory make_;
  std::vector<property> properties_;
};

}  // namespace geomport
