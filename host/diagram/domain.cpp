/*
 * Loads the plug-in "mechanical" on first use and turns what its callbacks record into a list of
 * errors.
 */
#include "host/diagram/domain.h"

#include <memory>
#include <type_traits>

#include <numerion/kub.h>

#include "host/diagram/error.h"
#include "host/scripts/diagram_functions.h"
#include "host/scripts/mech_functions.h"

namespace host {
namespace {

std::unique_ptr<PhysicalDomain> loadDomain() {
  defineDiagramFunctions();
  defineMechFunctions();
  const auto registerDomain =
      KubPlugin("mechanical").function<std::remove_pointer_t<RegisterDomainFunction>>(kRegisterDomainSymbol);
  auto domain = std::make_unique<PhysicalDomain>();
  if (const std::vector<WBError> errors = callDomain(registerDomain, domain.get()); !errors.empty()) {
    throw Error(errors);
  }
  return domain;
}

}  // namespace

const PhysicalDomain& mechanicalDomain() {
  // If loading throws, the static stays uninitialised and the next call tries again.
  static const std::unique_ptr<PhysicalDomain> domain = loadDomain();
  return *domain;
}

std::vector<WBError> takeFailure(bool asserted) {
  std::vector<WBError> errors = wbTakeErrors();
  // A callback can fail without recording anything. The added message keeps such a failure from
  // looking like success, which callers recognise by an empty list.
  if (asserted || errors.empty()) {
    errors.push_back({.message = "Stopped by an internal error of a plug-in."});
  }
  return errors;
}

}  // namespace host
