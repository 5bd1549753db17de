/*
 * Describes the states of a joint primitive by a fixed table that gives, for each supported kind,
 * the number of states and their labels and units at position and velocity level. A manager picks
 * its row on construction, and its counts, names, units and registry class follow from that row.
 * There are no utility states here: their count is zero, and asking for their name, units or
 * values trips an assertion.
 */
#include "mechanical/blocks/states/jointstatemgr.h"

#include <numerion/hq.h>

#include "mechanical/blocks/joints/joint.h"
#include "mechanical/core/error.h"

namespace mech {

struct JointStateMgr::Layout {
  struct Level {
    std::string_view label;
    std::string_view units;
  };

  PrimitiveCode kind;
  int count;  ///< at each level
  Level position;
  Level velocity;

  // Gives the velocity level for any type but POSITION_STATE, so callers run checkType() first to
  // keep UTILITY_STATE out.
  const Level& at(StateType type) const { return type == POSITION_STATE ? position : velocity; }
};

namespace {

// The cast relies on this getter being bound only in registerRP() and registerS(), whose classes
// are handed out by JointStateMgr::registryClass().
bool isFixed(const BlockStateMgr& manager) { return static_cast<const JointStateMgr&>(manager).isFixedAtT0(); }

}  // namespace

const JointStateMgr::Layout& JointStateMgr::layoutOf(PrimitiveCode kind) {
  // Static storage keeps the rows alive for the whole run, since each manager holds a reference to
  // its row instead of a copy.
  static constexpr Layout kLayouts[] = {
      {PRIMITIVE_REVOLUTE, 1, {"Position", "rad"}, {"Velocity", "rad/s"}},
      {PRIMITIVE_PRISMATIC, 1, {"Position", "m"}, {"Velocity", "m/s"}},
      {PRIMITIVE_SPHERICAL, 4, {"Quaternion", ""}, {"Quaternion_dot", ""}},
  };
  for (const Layout& layout : kLayouts) {
    if (layout.kind == kind) {
      return layout;
    }
  }
  failAssertion({}, "Invalid primitive type passed to JointStateMgr::setPrimitiveType");
}

std::unique_ptr<JointStateMgr> JointStateMgr::createForPrimitive(const CJoint& joint, const Primitive& primitive) {
  if (!primitive.hasStates()) {
    return nullptr;
  }
  return std::make_unique<JointStateMgr>(joint.getName(), primitive.getName(), primitive.getType(),
                                         primitive.getIcPowered() == POWERED_DRIVEN);
}

JointStateMgr::JointStateMgr(std::string blockName, std::string primitiveName, PrimitiveCode kind, bool fixedAtT0)
    : BlockStateMgr(std::move(blockName), std::move(primitiveName)), fLayout(layoutOf(kind)), fFixedAtT0(fixedAtT0) {}

// A revolute primitive has 1 position and 1 velocity state. A spherical one has 4 and 4, as its
// velocity level holds the quaternion's derivative.
int JointStateMgr::getNumStates(StateType type) const { return type == UTILITY_STATE ? 0 : fLayout.count; }

std::string JointStateMgr::getStateName(StateType type) const {
  checkType(type, "getStateName");
  return getStateIdentifier() + ":" + std::string(fLayout.at(type).label);
}

std::string_view JointStateMgr::getStateUnits(StateType type) const {
  checkType(type, "getStateUnits");
  return fLayout.at(type).units;
}

void JointStateMgr::checkType(StateType type, std::string_view /*operation*/) const {
  qvAssert(type != UTILITY_STATE, "type != UTILITY_STATE");
}

void JointStateMgr::dump(const double* base) const {
  BlockStateMgr::dump(base);
  hqPrintf("%24.24s: %s\n", "FixedAtT0", fFixedAtT0 ? "true" : "false");
}

const XOClass& JointStateMgr::registerRP() {
  Binder binder = addRegistrySubclass("RPJointStateMgr");
  binder.property("Primitive", &BlockStateMgr::getStateIdentifier);
  addStateProperty(binder, "Position", POSITION_STATE);
  addUnitsProperty(binder, "PositionUnits", POSITION_STATE);
  addStateProperty(binder, "Velocity", VELOCITY_STATE);
  addUnitsProperty(binder, "VelocityUnits", VELOCITY_STATE);
  binder.property("FixedAtT_0", &isFixed);
  return binder.record();
}

const XOClass& JointStateMgr::registerS() {
  Binder binder = addRegistrySubclass("SJointStateMgr");
  binder.property("Primitive", &BlockStateMgr::getStateIdentifier);
  addStateProperty(binder, "Quaternion", POSITION_STATE);
  addStateProperty(binder, "Quaternion_Dot", VELOCITY_STATE);
  binder.property("FixedAtT_0", &isFixed);
  return binder.record();
}

const XOClass& JointStateMgr::registryClass() const {
  // The first call on any joint manager registers both classes, whatever its own kind; the statics
  // keep later calls from registering them again.
  static const XOClass& axialClass = registerRP();
  static const XOClass& sphericalClass = registerS();
  return fLayout.kind == PRIMITIVE_SPHERICAL ? sphericalClass : axialClass;
}

}  // namespace mech
