/*
 * Gives access to the registry package, and creates and prints its objects. Creation finds the
 * class through getMechApplication, so the guard is installed before the registry is asked for
 * anything.
 */
#include "mechanical/registry/mechapplication.h"

#include <numerion/hq.h>

#include "mechanical/core/entrypoint.h"
#include "mechanical/core/hostcalls.h"

namespace mech {
namespace {

void guardRegistryCall(const std::function<void()>& work) {
  guardEntryPoint(work, [](const QVException& error) { throw GenericException(error.messageText()); });
}

// A null reference prints nothing. The class name comes first, then the host's "get" and "disp"
// show the properties; if "get" yields nothing, the name stands alone.
XOValue displayObject(XOArgs args) {
  const auto& object = std::get<XORef>(args[0]);
  if (!object) return {};
  hqPrintf("\t%s\n\n", object->getClass().name().c_str());
  if (const NyPtr properties = evalHostFunction("get", {nyCreateObject(object).get()}, Quiet::Yes)) {
    runHostFunction("disp", {properties.get()}, Quiet::Yes);
  }
  return {};
}

XOValue displayVector(XOArgs args) {
  const auto& objects = std::get<XOVector>(args[0]);
  if (objects.empty()) {
    hqPrintf("\t[]\n\n");
  } else {
    // The class name is that of the first element, so the empty vector must be handled before
    // this. Three objects print as "[3x1 Name]".
    hqPrintf("\t[%zux1 %s]\n\n", objects.size(), objects.front()->getClass().name().c_str());
  }
  return {};
}

}  // namespace

XOApplication& getMechApplication() {
  XOApplication& package = XOApplication::get("MECH");
  package.setGuard(guardRegistryCall);
  return package;
}

XORef createStaticOutput(std::string_view className,
                         std::initializer_list<std::pair<std::string_view, XOValue>> properties) {
  const XOClass* objectClass = getMechApplication().findClass(className);
  qvAssert(objectClass != nullptr, "objectClass != NULL", className);
  XORef object = objectClass->createObject();
  XOErrorStatus status;
  for (const auto& [name, value] : properties) {
    object->setE(name, value, status);
    // Testing after each property lets the assertion name the one that failed.
    qvAssert(status.getNumberOfErrors() == 0, "error->getNumberOfErrors() == 0", name);
  }
  return object;
}

// Each handler reads args[0] as the type its signature declares, so the pairs must stay matched.
XOMethodInfo DisplayMI::create(const XOClass& objectClass) {
  return {"disp",
          {{{&XOInterfaceType::getType(objectClass)}, nullptr, displayObject},
           {{&XOInterfaceVectorType::getType(objectClass)}, nullptr, displayVector}}};
}

}  // namespace mech
