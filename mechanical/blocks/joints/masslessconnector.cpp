/*
 * Does what the massless connectors share: it checks the primitive at each end, refuses sensing
 * and actuation with an error, and measures the link.
 */
#include "mechanical/blocks/joints/masslessconnector.h"

#include "mechanical/blocks/io/icactuator.h"
#include "mechanical/compiler/wframe.h"
#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {

void CMasslessConnector::compile(RuntimeDataManipulator& manipulator) {
  CJoint::compile(manipulator);
  setJointType(fKind.jointType);
  // The list is still in dialog order here, base end first, because postCompile() reverses it only
  // later.
  qvAssert(getPrimitiveList().consistsOf({fKind.baseEnd, fKind.followerEnd}), fKind.mixCondition);
}

void CMasslessConnector::addIcActuator(const CIcActuator& actuator) {
  if (!actuator.getStates().empty()) {
    refuseIO();
  }
}

void CMasslessConnector::refuseIO() const {
  throw ErrExcept(blocksOf({this}), MC_SensingActuatingMasslessConnector, getName(), fKind.name);
}

qvArrayRead* CMasslessConnector::buildLength(RuntimeDataManipulator& manipulator) const {
  // A link of (3, 4, 0) gives the square root of 25, so 5; its direction does not matter.
  const RuntimeData* link = manipulator.subtract(getBaseFrame().actPosition(), getFollowerFrame().actPosition());
  return manipulator.handleOf(manipulator.sqrt(manipulator.dot(link, link)));
}

}  // namespace mech
