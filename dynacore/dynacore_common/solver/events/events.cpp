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

/// The speed below which a coordinate counts as at rest, in its own units: what the consistency checks of the
/// projections allow.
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

/// Visits the primitives that have locked since the handler last decided, and are not set aside, with their elements.
template <class Visit>
void forEachNewLock(const PrimitiveElement& element, Visit visit) {
  for (Primitive& primitive : element.primitives.list) {
    if (primitive.lockIsNew && primitive.isLocked()) visit(element, primitive);
  }
}

/// Visits every new lock with the number of the lock that it is judged as: each primitive by itself, but a linked group
/// as one, since it locks only as a whole. Gives the number of those.
template <class Visit>
int forEachJudgedLock(const Mechanism& mechanism, Visit visit) {
  int count = 0;
  forEachStictionElement(mechanism, [&](const PrimitiveElement& element) {
    const bool linked = element.primitives.linkAxes;
    bool found = false;
    for (Primitive& primitive : element.primitives.list) {
      if (!primitive.lockIsNew) continue;
      visit(element, primitive, count);
      found = true;
      if (!linked) ++count;
    }
    if (linked && found) ++count;
  });
  return count;
}

/// Visits the new locks of tree joints, whose coordinates the locks take from the free ones.
template <class Visit>
void forEachNewTreeLock(const Mechanism& mechanism, Visit visit) {
  for (const Joint& joint : movingJoints(mechanism)) {
    if (joint.methods->eventInputs) forEachNewLock(PrimitiveElement(joint), visit);
  }
}

/// Whether the new locks take only motion that comes to rest with them.
///
/// A lock takes from the machine the motion w that the active rows, its own among them, leave no room for: the locked
/// coordinates' speeds, and the least change of the free velocities that they call for. Only the locks' part of the row
/// errors is solved for, so that w is in proportion to the speeds stopped, however small, and what the rows missed
/// before is left out. Where the machine's forces bring a sliding joint to rest, they bring w to rest with it: the
/// joint's speed over its acceleration, v/a, is the time since (or until) it stood, and |w|²/(w·a) over the machine's
/// accelerations a is that time for w. Both are times, and agree whatever speed a step ended at. At a dead point the
/// joint's speed passes zero because the pose turns it while the rest of the machine moves on, and its time is a small
/// part of w's, or of the other sign: that lock is not taken. A lock that ends a break-away is taken by rule: it takes
/// back the motion gathered since the lock it broke from.
///
/// The change is solved on the Jacobian's own pivoted QR, since the normal matrix squares a dead point's nearly
/// dependent rows into rounding and so keeps a motion that the rows allow for an instant only. Writes nothing that the
/// projection does not write again.
bool locksTakeOnlyMotionThatStops(Mechanism& mechanism) {
  const MechanismMethodTable& methods = *mechanism.methods;
  KinematicData& work = *mechanism.kdata;
  methods.velocitySweepMethod(mechanism);
  methods.setVelocityConstraintMethod(mechanism);
  const int rows = work.numActiveRows;
  const int free = numberFreeVelocities(mechanism);
  if (rows == 0 || free == 0) return true;

  // The locks' part of the errors: a locked row's whole error, and what zeroing the locked tree coordinates adds to
  // the other rows' errors.
  double* errors = work.rowMultipliers.data();
  double* before = work.trialResidual.data();
  methods.velocityErrorMethod(mechanism, errors, Rows::Active);
  forEachNewTreeLock(mechanism, [](const PrimitiveElement& element, const Primitive& primitive) {
    element.velocities[primitive.velocity] = primitive.stoppedVelocity;
  });
  methods.velocityErrorMethod(mechanism, before, Rows::Active);
  forEachNewTreeLock(mechanism, [](const PrimitiveElement& element, const Primitive& primitive) {
    element.velocities[primitive.velocity] = 0;
  });
  methods.velocitySweepMethod(mechanism);
  int row = 0;
  forEachRow(mechanism, Rows::Active, [&](const Constraint&, const ConstraintRow& constraintRow) {
    if (constraintRow.code != RowCode::Driven || !constraintRow.locked) errors[row] -= before[row];
    ++row;
  });

  double* jacobian = work.normalMatrix.data();
  double* taken = work.coordinateCorrection.data();
  methods.transposeJacobianMethod(mechanism, jacobian);
  work.normalMatrixFactored = false;
  qrFactorFree(free, rows, jacobian, work.qrTau.data(), work.pivots.data(), work.qrWork.data());
  qrSolveWithRank(rows, free, errors, taken, jacobian, work.qrTau.data(), work.pivots.data());

  // w·w and w·a, over the free coordinates and the locked ones.
  double squared = 0;
  double rate = 0;
  for (const Joint& joint : movingJoints(mechanism)) {
    for (const int i : joint.pointer->freeVelocities) {
      squared += *taken * *taken;
      rate += *taken++ * joint.data->accelerations[i];
    }
  }
  forEachNewTreeLock(mechanism, [&](const PrimitiveElement&, const Primitive& primitive) {
    squared += primitive.stoppedVelocity * primitive.stoppedVelocity;
    rate += primitive.stoppedVelocity * primitive.stoppedAcceleration;
  });

  // Each slide's time v/a must be at least half of w's time, with the same sign: v a (w·a) >= a² |w|² / 2.
  bool stops = true;
  forEachStictionElement(mechanism, [&](const PrimitiveElement& element) {
    forEachNewLock(element, [&](const PrimitiveElement&, const Primitive& primitive) {
      const double v = primitive.stoppedVelocity;
      const double a = primitive.stoppedAcceleration;
      if (primitive.lockEndsSlide && v * a * rate < 0.5 * a * a * squared) stops = false;
    });
  });
  return stops;
}

/// Whether the new locks are put on trial before the motion is made consistent with them, or only tried.
enum class LockTrial { None, First, Only };

/// Sorts the coordinates and chooses the rows for the current modes, then makes the motion consistent with them. With
/// a trial it stops short of the projection, and returns false, if the new locks would take motion that does not come
/// to rest with them; a trial `Only` never goes on to the projection.
bool applyModes(Mechanism& mechanism, LockTrial trial) {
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
  if (trial != LockTrial::None && !locksTakeOnlyMotionThatStops(mechanism)) return false;
  if (trial == LockTrial::Only) return true;
  mechanism.methods->projectVelocityMethod(mechanism, true);
  if (mechanism.data->mode == ANALYSIS_FORWARD_DYNAMICS) forwardDynamicsPass(mechanism);
  return true;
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

/// Applies the modes with a trial of the new locks. A lock that conflicts with a driver or with the constraints fails
/// it too.
bool passesTrial(Mechanism& mechanism, LockTrial trial) {
  try {
    return applyModes(mechanism, trial);
  } catch (const OutOfMemory&) {
    throw;
  } catch (const EngineError&) {
    clearErrorMsg();
    return false;
  }
}

void refuseAllNewLocks(const Mechanism& mechanism) {
  forEachJudgedLock(mechanism,
                    [](const PrimitiveElement&, Primitive& primitive, int) { primitive.lockRefused = true; });
}

/// Tries each new lock with the others set aside, and marks those that fail. True when none does.
bool judgeLocksOneByOne(Mechanism& mechanism, int count) {
  bool allTaken = true;
  for (int judged = 0; judged < count; ++judged) {
    restoreVelocities(mechanism);
    const auto others = [&](auto change) {
      forEachJudgedLock(mechanism, [&](const PrimitiveElement& element, Primitive& primitive, int lock) {
        if (lock != judged) change(element, primitive);
      });
    };
    others(setLockAside);
    const bool taken = passesTrial(mechanism, LockTrial::Only);
    others(takeLockBack);
    if (taken) continue;
    allTaken = false;
    forEachJudgedLock(mechanism, [&](const PrimitiveElement&, Primitive& primitive, int lock) {
      if (lock == judged) primitive.lockRefused = true;
    });
  }
  restoreVelocities(mechanism);
  return allTaken;
}

/// Takes the new locks that can be held without taking motion from the rest of the machine, and marks the others
/// refused. A lock cannot be held when its rows conflict with a driver or with the constraints, or leave no motion
/// that the velocities fit: holding a slider at a dead point would stop the flywheel at once, which no finite friction
/// can do. Each lock is judged by itself, so that one lock does not answer for another elsewhere in the machine. A
/// machine at rest is left to the checks of the rows, so that a lock that holds against a driver from the start is
/// reported. False when some lock is refused, and nothing is applied yet.
bool takeNewLocks(Mechanism& mechanism) {
  if (!saveVelocities(mechanism)) return applyModes(mechanism, LockTrial::None);
  const int count = forEachJudgedLock(mechanism, [](const PrimitiveElement&, Primitive&, int) {});
  if (count == 1 || judgeLocksOneByOne(mechanism, count)) {
    if (passesTrial(mechanism, count == 1 ? LockTrial::First : LockTrial::None)) return true;
    refuseAllNewLocks(mechanism);
  }
  return false;
}

/// Frees the refused locks, and makes the motion consistent with the locks that are taken. If those conflict together,
/// none is taken.
void refuseMarkedLocks(Mechanism& mechanism) {
  bool someTaken = false;
  forEachJudgedLock(mechanism, [&](const PrimitiveElement&, const Primitive& primitive, int) {
    someTaken |= !primitive.lockRefused;
  });
  const auto release = [&] {
    restoreVelocities(mechanism);
    forEachStictionElement(mechanism, releaseNewLocks);
  };
  release();
  if (!someTaken || !passesTrial(mechanism, LockTrial::None)) {
    if (someTaken) {
      refuseAllNewLocks(mechanism);
      release();
    }
    applyModes(mechanism, LockTrial::None);
  }
  forEachStictionElement(mechanism, aimReleasedLocks);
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
    applyModes(mechanism, LockTrial::None);
  } else if (!takeNewLocks(mechanism)) {
    refuseMarkedLocks(mechanism);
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
