// The properties of every class, declared once.

#include <initializer_list>
#include <type_traits>

#include "geomport/model/model_class.h"

namespace geomport {
namespace {

// The class comes from the member pointer's own type, so &QVObject::name casts to QVObject
// whatever the object's full class is. The cast is unchecked: the object must be of that class or
// of one derived from it. The result points into the live object, so writing through it changes
// the object.
template <class Class, class Value>
member_ref member_in(geomport_base& object, Value Class::* member) {
  Value& value = static_cast<Class&>(object).*member;
  // A lone double does not convert to a span, so it is wrapped as a span of length 1; mass comes
  // out this way.
  if constexpr (std::is_same_v<Value, double>) {
    return std::span<double>(&value, 1);
  } else if constexpr (std::is_convertible_v<Value&, std::span<double>>) {
    // The fixed arrays land here and keep their length: 3 for axis, 9 for inertia.
    return std::span<double>(value);
  } else {
    // The pointer's type picks the form in member_ref, so a text, a child, a list and a reference
    // need no cases of their own.
    return &value;
  }
}

/// A property that documents hold.
template <auto Member>
property element(std::string_view name, std::string_view held_class = {}) {
  // Member is a template argument, so the lambda captures nothing and converts to the plain
  // function pointer that property holds.
  return {name, [](geomport_base& object) { return member_in(object, Member); }, held_class, storage::document};
}

/// A property that only scripts see.
template <auto Member>
property registry_only(std::string_view name, std::string_view held_class = {}) {
  // The accessor is the one that element makes and only the storage differs, so cloning, which
  // walks all properties, copies these members too.
  return {name, element<Member>(name).member_of, held_class, storage::registry_only};
}

// The list of properties lives only for this call, which is enough because model_class copies its
// entries. The name is kept as a view and must outlive the class, as a literal does.
template <class Class>
model_class declare(std::string_view name, const model_class* superclass, std::initializer_list<property> own = {}) {
  // Shared ownership from the start is what lets weak_from_this give children their parent link.
  // The object's class is set later, in model_class::create.
  return {name, superclass, []() -> object_ptr { return std::make_shared<Class>(); }, own};
}

// Members are built in the order of their declaration, and each constructor copies its
// superclass's properties, so a class must stand below its superclass. The classes also point at
// one another by address, so the table has to stay where it was built.
struct class_table {
  model_class named = declare<QVObject>("QVObject", nullptr,
                                        {
                                            element<&QVObject::name>("name"),
                                            registry_only<&QVObject::tag>("tag"),
                                        });
  model_class handle = declare<Handle>("Handle", &named, {element<&Handle::h>("h")});
  model_class port_handle = declare<PortHandle>("PortHandle", &handle);
  model_class connectable =
      declare<Connectable>("Connectable", &named, {registry_only<&Connectable::port>("port", "PortHandle")});
  // After name and tag from QVObject and port from Connectable come nine of its own, so Frame has
  // 12 properties.
  model_class frame = declare<Frame>("Frame", &connectable,
                                     {
                                         element<&Frame::position>("position"),
                                         element<&Frame::positionOrigin>("positionOrigin"),
                                         element<&Frame::positionReferenceFrame>("positionReferenceFrame"),
                                         element<&Frame::positionUnits>("positionUnits"),
                                         element<&Frame::orientation>("orientation"),
                                         element<&Frame::orientationType>("orientationType"),
                                         element<&Frame::orientationUnits>("orientationUnits"),
                                         element<&Frame::orientationReferenceFrame>("orientationReferenceFrame"),
                                         registry_only<&Frame::show>("show"),
                                     });
  // The connection is a reference, not a child: creation leaves it without a target, and
  // connecting a side does not change the target's parent.
  model_class side =
      declare<JointSide>("JointSide", &connectable, {element<&JointSide::connection>("connection", "Connectable")});
  model_class primitive = declare<Primitive>("Primitive", &named,
                                             {
                                                 element<&Primitive::referenceFrame>("referenceFrame"),
                                                 element<&Primitive::axis>("axis"),
                                             });
  model_class block = declare<Block>("Block", &named,
                                     {
                                         registry_only<&Block::handle>("handle", "Handle"),
                                         element<&Block::status>("status"),
                                     });
  model_class body = declare<Body>("Body", &block,
                                   {
                                       element<&Body::mass>("mass"),
                                       element<&Body::massUnits>("massUnits"),
                                       element<&Body::inertia>("inertia"),
                                       element<&Body::inertiaUnits>("inertiaUnits"),
                                       element<&Body::volume>("volume"),
                                       element<&Body::volumeUnits>("volumeUnits"),
                                       element<&Body::surfaceArea>("surfaceArea"),
                                       element<&Body::surfaceAreaUnits>("surfaceAreaUnits"),
                                       element<&Body::frames>("frames", "Frame"),
                                       element<&Body::geometryFileName>("geometryFileName"),
                                   });
  model_class joint = declare<Joint>("Joint", &block,
                                     {
                                         element<&Joint::base>("base", "JointSide"),
                                         element<&Joint::follower>("follower", "JointSide"),
                                         element<&Joint::primitives>("primitives", "Primitive"),
                                     });
  model_class simple_joint = declare<SimpleJoint>("SimpleJoint", &joint);
  model_class connector = declare<MasslessConnector>("MasslessConnector", &joint);
  model_class ground = declare<Ground>("Ground", &block, {element<&Ground::frame>("frame", "Frame")});
  // A Subsystem can hold others of its class because subsystems is a list, which starts empty. As
  // a single child it would make create call itself without end.
  model_class subsystem = declare<Subsystem>("Subsystem", &block,
                                             {
                                                 element<&Subsystem::bodies>("bodies", "Body"),
                                                 element<&Subsystem::joints>("joints", "Joint"),
                                                 element<&Subsystem::grounds>("grounds", "Ground"),
                                                 element<&Subsystem::subsystems>("subsystems", "Subsystem"),
                                                 element<&Subsystem::connectionPorts>("connectionPorts", "Port"),
                                                 element<&Subsystem::id>("id"),
                                             });
  model_class port = declare<Port>("Port", &block,
                                   {
                                       element<&Port::outside>("outside", "Connectable"),
                                       element<&Port::inside>("inside", "Connectable"),
                                   });
  // Without a superclass, a document has no name or tag. Its subsystem is a child, so a new
  // document already holds a default Subsystem.
  model_class document = declare<DaxelXMLFile>("DaxelXMLFile", nullptr,
                                               {
                                                   element<&DaxelXMLFile::formatVersion>("formatVersion"),
                                                   element<&DaxelXMLFile::createdUsing>("createdUsing"),
                                                   element<&DaxelXMLFile::createdFrom>("createdFrom"),
                                                   element<&DaxelXMLFile::createdOn>("createdOn"),
                                                   element<&DaxelXMLFile::createdBy>("createdBy"),
                                                   element<&DaxelXMLFile::modelName>("modelName"),
                                                   element<&DaxelXMLFile::subsystem>("subsystem", "Subsystem"),
                                               });

  // A class added above must be added here too: model_class::find searches this list, also for the
  // names given as held_class, and registration walks it.
  std::vector<const model_class*> all{&named,     &handle,    &port_handle, &connectable, &frame,        &side,
                                      &primitive, &block,     &body,        &joint,       &simple_joint, &connector,
                                      &ground,    &subsystem, &port,        &document};
};

}  // namespace

std::span<const model_class* const> model_class::all() {
  // Built on the first call and kept until the program ends, so the class pointer that each
  // created object carries stays valid.
  static const class_table table;
  return table.all;
}

}  // namespace geomport
