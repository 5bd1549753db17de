/*
 * Describes the one state of a point curve, a utility state without units, whose single name
 * constant serves the base class, the name query and the registry alike.
 */
#include "mechanical/blocks/states/pointcurvestatemgr.h"

#include "mechanical/core/error.h"

namespace mech {
namespace {

constexpr const char* kPredictor = "Predictor";

}  // namespace

PointCurveStateMgr::PointCurveStateMgr(std::string blockName) : BlockStateMgr(std::move(blockName), kPredictor) {}

std::string PointCurveStateMgr::getStateName(StateType type) const {
  checkType(type, "getStateName");
  return kPredictor;
}

std::string_view PointCurveStateMgr::getStateUnits(StateType type) const {
  checkType(type, "getStateUnits");
  return "";
}

void PointCurveStateMgr::checkType(StateType type, std::string_view operation) const {
  // getNumStates gives 0 for the other types, so a caller that loops up to that count never fails
  // here.
  if (type != UTILITY_STATE) {
    failAssertion({}, "Invalid state type passed to PointCurveStateMgr::" + std::string(operation));
  }
}

const XOClass& PointCurveStateMgr::registryClass() const {
  // The static runs the lambda on the first call alone, so the subclass and its property are added
  // once.
  static const XOClass& curveClass = []() -> const XOClass& {
    Binder binder = addRegistrySubclass("PointCurveStateMgr");
    addStateProperty(binder, kPredictor, UTILITY_STATE);
    return binder.record();
  }();
  return curveClass;
}

}  // namespace mech
