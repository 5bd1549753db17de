#include "dynacore/dynacore_common/solver/events/events.h"

#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/solver/assembly/motion_arrays.h"
#include "dynacore/dynacore_common/solver/assembly/row_selection.h"

namespace dynacore {
namespace {

EngineError inconsistency() {
  return setErrorMsg(
      "Potential global constraint inconsistency in a Mechanical model. Eliminate any redundant constraints and "
      "drivers. DoF(s) locked by stiction may render some constraint(s)/driver(s) redundant.");
}

/// Sorts the tree's coordinates by the current modes. With rows, the locked ones are left out: unlike a driver, a lock
/// may hold what the constraints already fix.
DofCounts updateJointRows(Mechanism& mechanism, bool haveActiveRows) {
  DofCounts counts;
  for (Joint& joint : allJoints(mechanism)) joint.methods->updateMotionArrays(joint, counts, haveActiveRows);
  return counts;
}

/// With every coordinate driven or locked, rows have nothing to act on. They are dropped, unless they tie up a driver.
void dropAllRows(Mechanism& mechanism) {
  for (const Constraint& constraint : constraints(mechanism)) {
    if (constraint.methods->haveMotionDrivers(constraint)) throw inconsistency();
  }

  DofCounts released;
  bool haveDrivers = false;
  for (Joint& joint : allJoints(mechanism)) {
    joint.methods->releaseMotionDrivers(joint, released);
    haveDrivers |= joint.methods->haveMotionDrivers(joint);
  }
  if (haveDrivers && velocityJacobianRank(mechanism, 0) > 0) throw inconsistency();

  for (const Constraint& constraint : constraints(mechanism)) {
    constraint.equation->activeRows.clear();
    constraint.equation->rowSelection.clear();
  }
  updateJointRows(mechanism, false);
}

/// Keeps an independent set of rows, with every driver among them.
void reduceConstraintRows(Mechanism& mechanism, DofCounts counts) {
  if (velocityJacobianRank(mechanism, counts.driven) > velocityJacobianRank(mechanism, 0)) throw inconsistency();
  correctJointMotionArrays(mechanism);
  selectIndependentRows(mechanism);
  if (addDriverRows(mechanism) != nullptr) throw inconsistency();
}

void forwardDynamicsPass(Mechanism& mechanism) {
  const MechanismMethodTable& methods = *mechanism.methods;
  methods.dynamicSweepMethod(mechanism);
  methods.externalMethod(mechanism);
  methods.ricattiMethod(mechanism);
  methods.lagrangeMethod(mechanism);
  methods.accelerationMethod(mechanism, false);
  methods.projectAccelerationMethod(mechanism, true);
}

}  // namespace

void eventInputs(Mechanism& mechanism, const double* const* port) {
  if (port == nullptr && mechanism.data->numModes == 0) return;
  InputCursor in{port};
  bool changed = false;
  for (Joint& joint : movingJoints(mechanism)) changed |= joint.methods->eventInputs(joint, in);
  for (Constraint& constraint : constraints(mechanism)) changed |= constraint.methods->eventInputs(constraint, in);
  if (changed) mechanism.methods->eventHandlerMethod(mechanism);
}

void eventHandler(Mechanism& mechanism) {
  // See which rows and coordinates the modes leave.
  updateConstraintMotionArrays(mechanism);
  const bool haveRows = activateRowsInUse(mechanism) > 0;
  const DofCounts counts = updateJointRows(mechanism, haveRows);
  if (!haveRows || counts.free == 0) {
    if (haveRows) dropAllRows(mechanism);
    countActiveRows(mechanism);
    return;
  }

  // Choose among the rows, and bring the motion into line with them.
  reduceConstraintRows(mechanism, counts);
  countActiveRows(mechanism);
  mechanism.methods->projectVelocityMethod(mechanism, true);
  if (mechanism.data->mode == ANALYSIS_FORWARD_DYNAMICS) forwardDynamicsPass(mechanism);
}

void initialConsistency(Mechanism& mechanism) {
  for (Joint& joint : movingJoints(mechanism)) joint.methods->setupInitialState(joint);
  for (Constraint& constraint : constraints(mechanism)) constraint.methods->setupInitialState(constraint);
  mechanism.methods->eventHandlerMethod(mechanism);
}

bool updateModeVector(Mechanism& mechanism, int32_t* modes) {
  bool changed = false;
  for (const Joint& joint : movingJoints(mechanism)) changed |= joint.methods->updateModeVector(joint, modes);
  for (const Constraint& constraint : constraints(mechanism)) {
    changed |= constraint.methods->updateModeVector(constraint, modes);
  }
  return changed;
}

}  // namespace dynacore
