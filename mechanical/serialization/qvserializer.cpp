// The registry's face of the serialized records: a class for each record type, and the class "QVSerializer".

#include "mechanical/core/error.h"
#include "mechanical/registry/mechapplication.h"
#include "mechanical/serialization/qvserialize.h"

namespace mech {
namespace {

/// The one object of the class "QVSerializer". It has no data.
struct QVSerializer {};

// The Java interface takes its name from the class: "Primitive" gives a name ending in
// "PrimitiveInterface".
XOClass& addBridgedClass(const std::string& name) {
  XOClass& bridged = getMechApplication().addClass(name);
  bridged.setJavaInterfaces({"torvane.mechanical." + name + "Interface"});
  return bridged;
}

XOClass& declareSerializerClass() {
  XOClass& serializer = addBridgedClass("QVSerializer");
  // The object is created once, while the lambda is built, and kept in its capture, so each
  // construction hands out the same instance.
  serializer.setConstructor(
      [instance = XOInterface::create(serializer, std::make_shared<QVSerializer>())] { return instance; });
  return serializer;
}

/// Adds a method that is called with or without the serializer before its `arguments`.
void addSerializerMethod(std::string name, const std::vector<const XODataType*>& arguments, const XODataType& result,
                         const std::function<XOValue(XOArgs)>& body) {
  // The static declares the class on the first call and just once, whichever record type is
  // registered first.
  static XOClass& serializer = declareSerializerClass();
  // In this overload args[0] is the serializer itself. Dropping it lets the body find its own
  // arguments from index 0 in both overloads.
  XOMethodSignature withObject{arguments, &result, [body](XOArgs args) { return body(args.subspan(1)); }};
  withObject.arguments.insert(withObject.arguments.begin(), &XOInterfaceType::getType(serializer));
  serializer.addMethod({std::move(name), {std::move(withObject), {arguments, &result, body}}});
}

XORef wrapRecord(const XOClass& recordClass, QVSerialize record) {
  return XOInterface::create(recordClass, std::make_shared<QVSerialize>(std::move(record)));
}

const XOClass& declareRecordClass(const std::string& name, const std::vector<std::string>& fieldNames,
                                  const QVSerialize& prototype) {
  qvAssert(fieldNames.size() == prototype.getNumValues(), "num_fields == fPrototype.getNumValues()");
  XOClass& recordClass = addBridgedClass(name);
  // The lambda outlives this call, so it holds its own copy of the prototype. The class is held by
  // reference and must stay at its address in the registry.
  recordClass.setConstructor([&recordClass, prototype] { return wrapRecord(recordClass, prototype); });
  for (size_t i = 0; i < fieldNames.size(); ++i) {
    // Each property keeps its field's index by value. Writing goes through setValue, so a script
    // that sets "a#b" reads back "ab".
    XOBinder<QVSerialize>(recordClass)
        .property(
            fieldNames[i], [i](const QVSerialize& record) { return record.getValue(i); },
            [i](QVSerialize& record, const std::string& text) { record.setValue(i, text); });
  }
  return recordClass;
}

// One body serves all record types, since the text depends on the values and not on the class. An
// object without a record stops the whole call, and no partial text is returned.
XOValue serializeObjects(XOArgs args) {
  std::vector<QVSerialize> records;
  for (const XORef& object : std::get<XOVector>(args[0])) {
    const auto* record = object->object<QVSerialize>();
    if (!record) throw GenericException("Cannot serialize an object that holds no record.");
    records.push_back(*record);
  }
  return QVSerialize::serialize(records);
}

}  // namespace

bool registerSerializeRecord(const std::string& name, const std::vector<std::string>& fieldNames,
                             const QVSerialize& prototype) {
  // The class comes first because the method signatures below are built from its object and list
  // types.
  const XOClass& recordClass = declareRecordClass(name, fieldNames, prototype);
  const XODataType& listType = XOInterfaceVectorType::getType(recordClass);
  const auto deserialize = [&recordClass, prototype](XOArgs args) {
    XOVector objects;
    for (QVSerialize& record : QVSerialize::deserialize(std::get<std::string>(args[0]), prototype)) {
      objects.push_back(wrapRecord(recordClass, std::move(record)));
    }
    return objects;
  };

  addSerializerMethod("serialize" + name, {&listType}, StringType::getType(), serializeObjects);
  addSerializerMethod("deserialize" + name, {&StringType::getType()}, listType, deserialize);
  // createObject uses the constructor set in declareRecordClass, so the new record starts with the
  // prototype's values.
  addSerializerMethod("create" + name, {}, XOInterfaceType::getType(recordClass),
                      [&recordClass](XOArgs) { return recordClass.createObject(); });
  return true;
}

}  // namespace mech
