// The plug-in's one export: it describes the "Mechanical" domain to the block-diagram host.
#include <numerion/kub.h>
#include <wirebench/domain.h>

#include "mechanical/compiler/machinemgr.h"
#include "mechanical/core/entrypoint.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/domain/compiler.h"

namespace mech {
namespace {

// The caller holds on to the returned reference while it adds further types, so it relies on the
// domain keeping earlier types in place.
PortType& addPortType(PhysicalDomain& domain, const char* name, const char* image) {
  PortType& type = domain.addPortType(name);
  type.image = domain.loadImage(image);
  type.imageAnchor = {0, 4};
  return type;
}

void describeDomain(PhysicalDomain& domain) {
  domain.name = "Mechanical";
  domain.version = "1";
  domain.iconLoader = "mech_iconLoad";
  // The order is that of a compile: begin, each network, finish, end.
  domain.callbacks = {domainBeginCompile, domainMachineCallback, domainFinishCompile, domainEndCompile};
  domain.options = 0;

  PortType& workingFrame = addPortType(domain, "workingFrame", "wf.jpg");
  PortType& blob = addPortType(domain, "blob", "blob.jpg");
  PortType& env = addPortType(domain, "env", "diamond.jpg");
  // Joins between the first two types are allowed from both sides, while "env" is allowed to join
  // only its own kind.
  workingFrame.allowJoin(workingFrame);
  workingFrame.allowJoin(blob);
  blob.allowJoin(workingFrame);
  blob.allowJoin(blob);
  env.allowJoin(env);
}

}  // namespace
}  // namespace mech

// The steps run inside the guard, so one that throws skips those after it. The message catalogue
// is installed before the steps that might need to report something.
KUB_EXPORT WBError* registerDomain(PhysicalDomain* domain) {
  return mech::guardDomainCall([domain] {
    mech::installMessageCatalogue();
    // The engine keeps its states on their constraints through the host's projection callback.
    mech::runHostFunction("feature", {nyCreateString("CGWProjections").get(), nyCreateDoubleScalar(1).get()});
    mech::runHostFunction("mech_initSerializer");
    mech::describeDomain(*domain);
    mech::MachineMgr::initRegistry();
  });
}
