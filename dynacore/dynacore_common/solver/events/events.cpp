#include "dynacore/dynacore_common/solver/events/events.h"

#include <algorithm>
#include <cmath>

#include "dynacore/dynacore_common/elements/primitives/stiction.h"
#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/assembly/motion_arrays.h"
#include "dynacore/dynacore_common/solver/assembly/row_selection.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {
namespace {

/// The speed below which a coordinate counts as at rest, and the part of its speed that taking a new lock may change,
/// in the coordinate's own units: what the consistency checks of the projections allow.
constexpr double kMotionTolerance = 1e-4;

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

/// Whether the active rows leave the machine a motion that its velocities fit: the least change of the free velocities
/// that satisfies the rows moves none of them beyond the tolerance. The change is solved on the Jacobian's own pivoted
/// QR, since the normal matrix squares a dead point's nearly dependent rows into rounding and so keeps a motion that
/// the rows allow for an instant only. Writes nothing that the projection does not write again.
bool velocitiesFitActiveRows(Mechanism& mechanism) {
  const MechanismMethodTable& methods = *mechanism.methods;
  KinematicData& work = *mechanism.kdata;
  methods.velocitySweepMethod(mechanism);
  methods.setVelocityConstraintMethod(mechanism);
  const int rows = work.numActiveRows;
  const int free = numberFreeVelocities(mechanism);
  if (rows == 0 || free == 0) return true;

  double* errors = work.rowMultipliers.data();
  double* jacobian = work.normalMatrix.data();
  double* change = work.coordinateCorrection.data();
  methods.velocityErrorMethod(mechanism, errors, Rows::Active);
  methods.transposeJacobianMethod(mechanism, jacobian);
  work.normalMatrixFactored = false;
  qrFactorFree(free, rows, jacobian, work.qrTau.data(), work.pivots.data(), work.qrWork.data());
  qrSolveWithRank(rows, free, errors, change, jacobian, work.qrTau.data(), work.pivots.data());

  for (const Joint& joint : movingJoints(mechanism)) {
    for (const int i : joint.pointer->freeVelocities) {
      if (std::abs(*change++) > kMotionTolerance * (std::abs(joint.data->velocities[i]) + 1)) return false;
    }
  }
  return true;
}

/// Sorts the coordinates and chooses the rows for the current modes, then makes the motion consistent with them. When
/// `refuseLocksThatTakeMotion` is set it stops short of the projection, and returns false, if the rows leave the
/// velocities no motion that they fit.
bool applyModes(Mechanism& mechanism, bool refuseLocksThatTakeMotion) {
  // See which rows and coordinates the modes leave.
  updateConstraintMotionArrays(mechanism);
  const bool haveRows = activateRowsInUse(mechanism) > 0;
  const DofCounts counts = updateJointRows(mechanism, haveRows);
  if (!haveRows || counts.free == 0) {
    if (haveRows) dropAllRows(mechanism);
    countActiveRows(mechanism);
    return true;
  }

  // Choose among the rows, and bring the motion into line with them.
  reduceConstraintRows(mechanism, counts);
  countActiveRows(mechanism);
  if (refuseLocksThatTakeMotion && !velocitiesFitActiveRows(mechanism)) return false;
  mechanism.methods->projectVelocityMethod(mechanism, true);
  if (mechanism.data->mode == ANALYSIS_FORWARD_DYNAMICS) forwardDynamicsPass(mechanism);
  return true;
}

/// Visits the joints and cut joints that have stiction.
template <class Visit>
void forEachStictionElement(const Mechanism& mechanism, Visit visit) {
  for (const Joint& joint : movingJoints(mechanism)) {
    if (joint.methods->eventInputs) visit(PrimitiveElement(joint));
  }
  for (const Constraint& constraint : constraints(mechanism)) {
    if (constraint.methods->eventInputs) visit(PrimitiveElement(constraint));
  }
}

bool haveNewLocks(const Mechanism& mechanism) {
  bool found = false;
  forEachStictionElement(mechanism, [&](const PrimitiveElement& element) { found |= hasNewLocks(element); });
  return found;
}

/// Keeps the velocities of the tree joints, and tells whether one of them exceeds the speed of rest.
bool saveVelocities(const Mechanism& mechanism) {
  double* saved = mechanism.kdata->velocitiesBeforeLocks.data();
  bool moving = false;
  for (const Joint& joint : movingJoints(mechanism)) {
    for (int i = 0; i < joint.info->velocityCount; ++i) {
      *saved++ = joint.data->velocities[i];
      moving |= std::abs(joint.data->velocities[i]) > kMotionTolerance;
    }
  }
  return moving;
}

void restoreVelocities(const Mechanism& mechanism) {
  const double* saved = mechanism.kdata->velocitiesBeforeLocks.data();
  for (const Joint& joint : movingJoints(mechanism)) {
    std::copy_n(saved, joint.info->velocityCount, joint.data->velocities.begin());
    saved += joint.info->velocityCount;
  }
}

/// Whether the new locks can be held without taking motion from the rest of the machine. They cannot when their rows
/// conflict with a driver or with the constraints, or leave no motion that the velocities fit: holding a slider at a
/// dead point would stop the flywheel at once, which no finite friction can do. A machine at rest is left to the
/// checks of the rows, so that a lock that holds against a driver from the start is reported.
bool canTakeNewLocks(Mechanism& mechanism) {
  if (!saveVelocities(mechanism)) return applyModes(mechanism, false);
  try {
    return applyModes(mechanism, true);
  } catch (const OutOfMemory&) {
    throw;
  } catch (const EngineError&) {
    clearErrorMsg();
    return false;
  }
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
  // Without rows a lock holds its own coordinate alone. Otherwise a lock that would take the motion of the rest of the
  // machine is not taken: its primitive goes through zero speed, and its kinetic friction goes on.
  if (mechanism.kdata == nullptr || !haveNewLocks(mechanism)) {
    applyModes(mechanism, false);
  } else if (!canTakeNewLocks(mechanism)) {
    restoreVelocities(mechanism);
    forEachStictionElement(mechanism, releaseNewLocks);
    applyModes(mechanism, false);
    forEachStictionElement(mechanism, aimReleasedLocks);
  }
  forEachStictionElement(mechanism, keepNewLocks);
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
