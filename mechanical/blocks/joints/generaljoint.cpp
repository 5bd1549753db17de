/*
 * Checks the mix of primitives of a general joint and fills the engine record that it owns.
 * compile() needs the primitive list that CJoint::compile() builds, so the base call comes first.
 * The record is filled later, for a joint in the tree from CJoint::postCompile(), once the
 * primitives stand in outward order.
 */
#include "mechanical/blocks/joints/generaljoint.h"

#include "mechanical/core/error.h"

namespace mech {
namespace {

using CGeneralJointFactory = FactoryOf<CGeneralJoint, CJointFactory>;

const bool kRegistered = registerBlockClass<CGeneralJointFactory>("Joint");

}  // namespace

void CGeneralJoint::compile(RuntimeDataManipulator& manipulator) {
  CJoint::compile(manipulator);
  setJointType(JOINT_GENERAL);
  checkPrimitiveMix();
}

void CGeneralJoint::checkPrimitiveMix() const {
  const PrimitiveList& primitives = getPrimitiveList();
  const int total = primitives.getNumPrimitives();
  const int revolutes = primitives.countByKind(PRIMITIVE_REVOLUTE);
  const int sphericals = primitives.countByKind(PRIMITIVE_SPHERICAL);
  qvAssert(revolutes <= 3, "rCount <= 3", "Too many revolute primitives");
  qvAssert(primitives.countByKind(PRIMITIVE_PRISMATIC) <= 3, "pCount <= 3", "Too many prismatic primitives");
  qvAssert(sphericals <= 1, "sCount <= 1", "Too many spherical primitives");
  qvAssert(sphericals * revolutes == 0, "sCount * rCount == 0", "Illeagal mix of revolute and spherical primitives");
  // A lone weld gives 1 * 1 = 1 and passes; a weld with a revolute gives 1 * 2 = 2, and two welds
  // give 2 * 2 = 4.
  qvAssert(primitives.countByKind(PRIMITIVE_WELD) * total <= 1, "wCount * (wCount + pCount + rCount + sCount) <= 1",
           "Weld primitive must be by itself");
  qvAssert(total >= 1, "(pCount + rCount + sCount + wCount) >= 1", "Joint must have at least on valid primitive.");
}

void* CGeneralJoint::buildCompileDataField(RuntimeDataManipulator& manipulator) {
  fEngine.axis = buildAxes(manipulator);
  describePrimitives(manipulator, fEngine);
  if (getPrimitiveList().countByKind(PRIMITIVE_SPHERICAL) > 0) {
    fEngine.inboardT = inboardAxes(manipulator);
    fEngine.outboardT = outboardAxes(manipulator);
  }
  // The tests compare directions in world axes, which buildAxes() has arranged above, so they
  // cannot come earlier.
  addAxisTests(manipulator);
  fEngine.sensor = buildSensorData(manipulator);
  buildInputScaling(fEngine);
  return &fEngine;
}

}  // namespace mech
