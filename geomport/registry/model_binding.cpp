/*
 * Makes the model's classes available to scripts as registry classes of the geomport package.
 * Registration walks the class table, and property_binder turns each property into a getter and
 * setter suited to its form. At run time get_interface and object_of translate between model
 * objects and the interfaces that scripts hold. Registration must come before the first
 * get_interface on an object, which looks up the object's class record by name.
 */
#include "geomport/registry/model_binding.h"

#include <algorithm>
#include <map>

#include "common/registry/real_matrix_type.h"
#include "geomport/model/clone.h"
#include "geomport/model/model_class.h"

namespace geomport {
namespace {

const XOClass& class_record(std::string_view name) { return *geomport_package().findClass(name); }

/// Declares one property in a class record. It is called with a sample of the member, which tells the form.
class property_binder {
 public:
  property_binder(XOClass& record, const property& entry) : binder_(record), entry_(entry) {}

  void operator()(std::string* /*sample*/) {
    bind<std::string*>(
        StringType::getType(), [](const std::string* text) { return *text; },
        [](geomport_base&, std::string* text, const std::string& value) { *text = value; });
  }

  void operator()(std::span<double> sample) {
    using reals = std::span<double>;
    // A span of one is shown to scripts as a plain number, not as a 1 by 1 matrix.
    if (sample.size() == 1) {
      bind<reals>(
          DoubleDataType::getType(), [](reals real) { return real[0]; },
          [](geomport_base&, reals real, double value) { real[0] = value; });
      return;
    }
    bind<reals>(
        sample.size() == 3 ? common::realMatrixType("three_vector", 1, 3)
                           : common::realMatrixType("three_by_three", 3, 3),
        [](reals matrix) { return std::vector(matrix.begin(), matrix.end()); },
        [](geomport_base&, reals matrix, const std::vector<double>& values) {
          std::ranges::copy(values, matrix.begin());
        });
  }

  /// The holder stores a clone. None changes nothing.
  void operator()(object_ptr* /*sample*/) {
    const auto set = [](geomport_base& holder, object_ptr* child, const XORef& value) {
      // Because a clone is stored, the object passed in keeps its own parent, and later changes to
      // it do not reach the holder.
      if (value) holder.set_child(*child, clone(object_of(value)));
    };
    bind<object_ptr*>(held_type(), [](const object_ptr* child) { return get_interface(*child); }, set);
  }

  /// The holder stores clones. None empties the list.
  void operator()(object_list* /*sample*/) {
    const auto get = [](const object_list* children) {
      XOVector interfaces;
      std::ranges::transform(*children, std::back_inserter(interfaces), get_interface);
      return interfaces;
    };
    const auto set = [](geomport_base& holder, object_list* children, const XOVector& values) {
      object_list objects;
      std::ranges::transform(values, std::back_inserter(objects), object_of);
      // One call clones the whole list, so a side that is connected to another listed object is
      // connected to that object's clone. The clones are made before the old children are let go.
      holder.set_children(*children, clone(objects));
    };
    bind<object_list*>(XOInterfaceVectorType::getType(class_record(entry_.held_class)), get, set);
    bind_add_method();
  }

  /// The side is connected to the object itself. None changes nothing.
  void operator()(reference* /*sample*/) {
    const auto set = [](geomport_base& holder, reference*, const XORef& value) {
      // The cast holds because JointSide is the only class in the table with a reference. If A is
      // connected to B, connecting B to A walks from A to B, meets the side itself and ends in
      // this exception.
      if (value && !static_cast<JointSide&>(holder).set_connection(object_of(value))) {
        throw GenericException("A joint side cannot be connected to an object that leads back to it.");
      }
    };
    bind<reference*>(held_type(), [](const reference* link) { return get_interface(link->target); }, set);
  }

 private:
  const XODataType& held_type() const { return XOInterfaceType::getType(class_record(entry_.held_class)); }

  /// `get` takes the member; `set` takes the holder, the member and the new value.
  template <class Member, class Get, class Set>
  void bind(const XODataType& type, Get get, Set set) {
    // Copied to a local so that the lambdas capture the function pointer and not this binder,
    // which is gone once the property is declared.
    const auto member_of = entry_.member_of;
    binder_.property(
        std::string(entry_.name), type, [=](geomport_base& holder) { return get(std::get<Member>(member_of(holder))); },
        [=](geomport_base& holder, const auto& value) { set(holder, std::get<Member>(member_of(holder)), value); });
  }

  /// "add_" + the list's name appends a default object and returns it.
  void bind_add_method() {
    const auto add = [entry = entry_](geomport_base& holder, XOArgs) {
      // The child is of exactly the declared class: add_joints appends a Joint, not a SimpleJoint.
      const object_ptr child = model_class::find(entry.held_class)->create();
      holder.append_child(*std::get<object_list*>(entry.member_of(holder)), child);
      return get_interface(child);
    };
    binder_.method("add_" + std::string(entry_.name), {}, &held_type(), add);
  }

  XOBinder<geomport_base> binder_;
  property entry_;
};

}  // namespace

XOApplication& geomport_package() { return XOApplication::get("geomport"); }

const XOClass& register_model_classes() {
  // All records come first, since they are the types of one another's properties.
  const XOClass& root = geomport_package().addClass("geomport_base");
  std::map<const model_class*, XOClass*> records;
  for (const model_class* described : model_class::all()) {
    records[described] = &geomport_package().addClass(std::string(described->name()));
  }

  for (const model_class* described : model_class::all()) {
    XOClass& record = *records[described];
    record.setSuperClass(described->superclass() ? *records[described->superclass()] : root);
    // Capturing the bare pointer is enough, since the class table lives as long as the program.
    record.setConstructor([described] { return get_interface(described->create()); });
    // The sample serves only to show the form of each member, and is dropped after its class is
    // bound.
    const object_ptr sample = described->create();
    // Own properties suffice, as the superclass's record already declares the inherited ones.
    for (const property& entry : described->own_properties()) {
      std::visit(property_binder(record, entry), entry.member_of(*sample));
    }
  }
  return root;
}

XORef get_interface(const object_ptr& object) {
  if (!object) return nullptr;
  XORef interface = object->registry_interface.lock();
  if (!interface) {
    interface = XOInterface::create(class_record(object->get_class().name()), object);
    // This climbs the owners recursively, so asking for a deep object's interface also makes those
    // of its owners up to the root.
    interface->addBelow(get_interface(object->parent()));
    // The object keeps only a weak link, since the interface holds a count on the object and a
    // strong one would keep both alive for good. While a script holds the interface, further calls
    // return the same one.
    object->registry_interface = interface;
  }
  return interface;
}

object_ptr object_of(const XORef& interface) {
  auto* object = interface ? interface->object<geomport_base>() : nullptr;
  // The new pointer joins the object's existing count instead of starting a second one.
  return object ? object->shared_from_this() : nullptr;
}

}  // namespace geomport
