/*
 * Ties each block's states to their place in the machine's state vector and shows them to scripts
 * through a registry object. The managers own no state values: setStateBuffer() must supply the
 * place first, and getState(), setState(), dump() and the registered properties then work through
 * that pointer. Subclasses supply counts, names and units, and build their registry classes with
 * the helpers at the end.
 */
#include "mechanical/blocks/states/blockstatemgr.h"

#include <numerion/hq.h>

#include <algorithm>
#include <vector>

#include "mechanical/core/error.h"
#include "mechanical/registry/mechapplication.h"

namespace mech {

BlockStateMgr::BlockStateMgr(std::string blockName, std::string identifier)
    : fBlockName(std::move(blockName)), fIdentifier(std::move(identifier)) {}

BlockStateMgr::~BlockStateMgr() {
  if (fXoi) {
    // The registry object only borrows this manager, so the link must be cut before the manager
    // goes. fXoi is null if getXoi() was never called.
    fXoi->detach();
  }
}

double* BlockStateMgr::getState(StateType type) const {
  checkType(type, "getState");
  qvAssert(fBuffers.at(type) != nullptr, "buffer != NULL");
  return fBuffers.at(type);
}

void BlockStateMgr::setState(StateType type, const double* values) {
  checkType(type, "setState");
  // The caller must supply getNumStates(type) values, as no length is passed in; the setter in
  // addStateProperty() checks it beforehand.
  std::copy_n(values, getNumStates(type), getState(type));
}

XORef BlockStateMgr::getXoi() {
  if (!fXoi) {
    fXoi = XOInterface::borrow(registryClass(), this);
  }
  return fXoi;
}

void BlockStateMgr::dump(const double* base) const {
  hqPrintf("%24.24s: %s\n", "BlockName", fBlockName.c_str());
  hqPrintf("%24.24s: %s\n", "StateIdentifier", fIdentifier.c_str());
  hqPrintf("%24.24s  %10s, %10s, %10s\n", "", "NumStates", "Offset", "Units");
  for (const StateType type : {POSITION_STATE, UTILITY_STATE, VELOCITY_STATE}) {
    if (getNumStates(type) > 0) {
      const std::string units = "'" + std::string(getStateUnits(type)) + "'";
      // A pointer difference counted in doubles: a buffer at base + 3 prints offset 3. It has a
      // meaning only when `base` and the buffer lie in the same vector.
      hqPrintf("%24.24s: %10i, %10i, %10s\n", getStateName(type).c_str(), getNumStates(type),
               static_cast<int>(getState(type) - base), units.c_str());
    }
  }
}

const XOClass& BlockStateMgr::registryBaseClass() {
  static const XOClass& baseClass = []() -> const XOClass& {
    XOClass& record = getMechApplication().addClass("BlockStateMgr");
    Binder(record).property("BlockName", &BlockStateMgr::getBlockName);
    record.addMethod(DisplayMI::create(record));
    return record;
  }();
  return baseClass;
}

BlockStateMgr::Binder BlockStateMgr::addRegistrySubclass(std::string name) {
  const XOClass& baseClass = registryBaseClass();
  XOClass& record = getMechApplication().addClass(std::move(name));
  record.setSuperClass(baseClass);
  return Binder(record);
}

void BlockStateMgr::addStateProperty(Binder& binder, const std::string& name, StateType type) {
  // The lambdas capture by value because the binding is used after this call has returned.
  const auto get = [type](const BlockStateMgr& manager) {
    const double* values = manager.getState(type);
    return std::vector<double>(values, values + manager.getNumStates(type));
  };
  const auto set = [name, type](BlockStateMgr& manager, const std::vector<double>& values) {
    const int count = manager.getNumStates(type);
    if (std::ssize(values) != count) {
      throw GenericException("Value for state '" + name + "' requires a double array of length " +
                             std::to_string(count));
    }
    manager.setState(type, values.data());
  };
  binder.property(name, get, set);
}

void BlockStateMgr::addUnitsProperty(Binder& binder, const std::string& name, StateType type) {
  binder.property(name, [type](const BlockStateMgr& manager) { return std::string(manager.getStateUnits(type)); });
}

}  // namespace mech
