/*
 * Registers the cylindrical joint and has the run-time program require that its slide and its turn
 * share one axis, by comparing primitives 0 and 1 in dialog order.
 */
#include "mechanical/blocks/joints/cylindricaljoint.h"

#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

using CCylindricalJointFactory = FactoryOf<CCylindricalJoint, CJointFactory>;

const bool kRegistered = registerBlockClass<CCylindricalJointFactory>("CylindricalJoint");

}  // namespace

void CCylindricalJoint::addAxisTests(RuntimeDataManipulator& manipulator) const {
  manipulator.requireAligned(primitiveAxis(0), primitiveAxis(1), kAxisTolerance, MC_CylindricalJointAxisNotAligned);
}

}  // namespace mech
