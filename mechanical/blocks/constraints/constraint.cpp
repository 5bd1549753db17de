/*
 * Holds what the constraint blocks share: an engine record with two joints and two attachment
 * points, a slot for the type-specific record, and the lists of sensors and actuators. Compiling
 * only names the record; the joints and points wait for postCompile, because finding the joint
 * that carries each body takes the tree. Derived classes run these steps first and then fill their
 * own records.
 */
#include "mechanical/blocks/constraints/constraint.h"

#include <numerion/hq.h>

#include "mechanical/blocks/bodies/body.h"
#include "mechanical/blocks/io/constraintactuator.h"
#include "mechanical/blocks/io/constraintsensor.h"
#include "mechanical/blocks/io/sensorrecord.h"
#include "mechanical/blocks/joints/joint.h"
#include "mechanical/core/error.h"

namespace mech {
namespace {

// A side without a joint prints nothing, and its point is not read, so a null point does no harm
// there.
void dumpSide(int side, const Joint* joint, const qvArrayRead* point) {
  if (joint != nullptr) {
    hqPrintf("\t joint%d:  '%s' \n", side, joint->blockName);
    hqPrintf("\t pos%d_0: = [%f %f %f]\n", side, point->real[0], point->real[1], point->real[2]);
  }
}

}  // namespace

// Derived classes pass the address of a member that is not constructed yet, so the pointer may
// only be stored here, not followed.
CConstraint::CConstraint(const MechObjKernelInterface& kernel, int index, ConstraintCode type, void* record)
    : CEdge(kernel, index), fExecData{.type = type, .compile = record} {}

CConstraint::CConstraint(const CEdge& edge, ConstraintCode type)
    : CConstraint(edge.getKernel(), edge.getIndex(), type, nullptr) {
  copyAttachments(edge);
  // The new constraint counts as cut from the start, so a call to cut on it fails the assertion.
  fHasBeenCut = true;
}

void CConstraint::compile(RuntimeDataManipulator& /*manipulator*/) { fExecData.blockName = getName().c_str(); }

void CConstraint::postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) {
  const WFrame& baseFrame = getBaseFrame();
  const WFrame& followerFrame = getFollowerFrame();
  fExecData.joint1 = CJoint::carrierOf(*getBaseBody(), tree, objects).getExecData();
  fExecData.joint2 = CJoint::carrierOf(*getFollowerBody(), tree, objects).getExecData();
  fExecData.pos1_0 = getBaseBody()->offsetOf(manipulator, baseFrame);
  fExecData.pos2_0 = getFollowerBody()->offsetOf(manipulator, followerFrame);
}

// A constraint already closes a loop, so cutting it only sets the flag and yields no replacement
// edge.
std::unique_ptr<CConstraint> CConstraint::cut() {
  qvAssert(!fHasBeenCut, "hasBeenCut == false", "Attempt to cut a constraint multiple times");
  fHasBeenCut = true;
  return nullptr;
}

void CConstraint::setCompileData(void* record) {
  // The slot is filled once: either by the constructor or, for the cut form that starts with null,
  // by this call.
  qvAssert(fExecData.compile == nullptr, "execData->compile == NULL",
           "CConstraint: Attempting to set compileData multiple times.");
  fExecData.compile = record;
}

void CConstraint::addSensor(CConstraintSensor& sensor) { fSensors.push_back(&sensor); }

void CConstraint::addActuator(CConstraintActuator& actuator) { fActuators.push_back(&actuator); }

Sensor* CConstraint::buildSensorData(RuntimeDataManipulator& manipulator) {
  if (fSensors.empty()) {
    return nullptr;
  }
  SensorRecordBuilder builder(manipulator, *this);
  for (const CIO* sensor : fSensors) {
    builder.add(static_cast<const CConstraintSensor&>(*sensor));
  }
  return builder.finish(records());
}

qvArrayRead* CConstraint::buildInputScaling() {
  if (fActuators.empty()) {
    return nullptr;
  }
  auto& actuator = static_cast<CConstraintActuator&>(*fActuators.front());
  actuator.activate(getConstraintType());
  const std::span<const double> factors = actuator.getScales(getConstraintType());
  return records().constants({factors.begin(), factors.end()});
}

void CConstraint::dumpExecData() const {
  hqPrintf("ExecData for  '%s' -> {\n", getName().c_str());
  dumpSide(1, fExecData.joint1, fExecData.pos1_0);
  dumpSide(2, fExecData.joint2, fExecData.pos2_0);
  hqPrintf("\n\t constraint type: %d \n", fExecData.type);
}

}  // namespace mech
