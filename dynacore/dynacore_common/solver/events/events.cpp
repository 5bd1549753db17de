#include "dynacore/dynacore_common/solver/events/events.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "dynacore/dynacore_common/elements/primitives/stiction.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/assembly/motion_arrays.h"
#include "dynacore/dynacore_common/solver/assembly/row_selection.h"
#include "dynacore/dynacore_common/solver/events/lock_mobility.h"
#include "dynacore/dynacore_common/solver/projection/trial_positions.h"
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

/// A primitive that has locked since the handler last decided, with the tree joint or the cut joint that it is in.
struct NewLock {
  Joint* joint = nullptr;
  Constraint* constraint = nullptr;
  Primitive* primitive = nullptr;

  PrimitiveElement element() const {
    return joint != nullptr ? PrimitiveElement(*joint) : PrimitiveElement(*constraint);
  }
};

/// Visits the new locks, those of tree joints first.
template <class Visit>
void forEachNewLock(const Mechanism& mechanism, Visit visit) {
  for (Joint& joint : movingJoints(mechanism)) {
    if (!joint.methods->eventInputs) continue;
    for (Primitive& primitive : PrimitiveElement(joint).primitives.list) {
      if (primitive.lockIsNew) visit(NewLock{.joint = &joint, .primitive = &primitive});
    }
  }
  for (Constraint& constraint : constraints(mechanism)) {
    if (!constraint.methods->eventInputs) continue;
    for (Primitive& primitive : PrimitiveElement(constraint).primitives.list) {
      if (primitive.lockIsNew) visit(NewLock{.constraint = &constraint, .primitive = &primitive});
    }
  }
}

/// Sorts the coordinates and chooses the rows for the current modes, then, if `project`, makes the motion consistent
/// with them.
void applyModes(Mechanism& mechanism, bool project = true) {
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
  if (!project) return;
  mechanism.methods->projectVelocityMethod(mechanism, true);
  if (mechanism.data->mode == ANALYSIS_FORWARD_DYNAMICS) forwardDynamicsPass(mechanism);
}

/// `applyModes`, false where the rows conflict with a driver or with the constraints.
bool tryModes(Mechanism& mechanism, bool project) {
  try {
    applyModes(mechanism, project);
    return true;
  } catch (const OutOfMemory&) {
    throw;
  } catch (const EngineError&) {
    clearErrorMsg();
    return false;
  }
}

/// Which of a cut joint's rows its new lock adds: the one that holds while the lock does, and not while it is set
/// aside; -1 if there is not exactly one.
int rowOfCutLock(Mechanism& mechanism, const NewLock& lock) {
  Constraint& constraint = *lock.constraint;
  const auto heldRows = [&] {
    mechanism.methods->setVelocityConstraintMethod(mechanism);
    unsigned held = 0;
    for (int r = 0; r < constraint.equation->rowCount; ++r) {
      const ConstraintRow& row = constraint.equation->rows[r];
      if (row.code == RowCode::Driven && row.locked) held |= 1U << r;
    }
    return held;
  };
  const unsigned withLock = heldRows();
  setLockAside(lock.element(), *lock.primitive);
  constraint.methods->updateDrivingInfo(constraint);
  const unsigned without = heldRows();
  takeLockBack(lock.element(), *lock.primitive);
  constraint.methods->updateDrivingInfo(constraint);
  mechanism.methods->setVelocityConstraintMethod(mechanism);
  const unsigned added = withLock & ~without;
  return std::popcount(added) == 1 ? std::countr_zero(added) : -1;
}

/// The place of a constraint's row among the active rows, or -1.
int placeAmongActiveRows(const Mechanism& mechanism, const Constraint& constraint, int index) {
  int place = 0;
  int found = -1;
  forEachRow(mechanism, Rows::Active, [&](const Constraint& owner, const ConstraintRow& row) {
    if (&owner == &constraint && &row == &constraint.equation->rows[index]) found = place;
    ++place;
  });
  return found;
}

/// Whether a lock takes only motion that comes to rest with its joint.
///
/// Holding the joint at speed v takes from the machine the kinetic energy ½ v²/μ, μ the mobility of the lock's row in
/// the machine that the other rows close (see `lockMobility`). Where the machine's forces stop the joint, μ keeps its
/// value and that energy vanishes with v. Where the joint's speed passes zero because the pose turns it while the rest
/// of the machine moves on, as at a dead point, μ fades as v² does and the energy stays: no finite friction can take
/// it. The two show in ρ = (v/a)(dμ/dt)/μ, the joint's time to rest against the time in which its hold changes: near 0
/// for the first, 2 for the second. A lock is refused where |ρ| is 1 or more. Both times belong to the joint's own
/// coordinate and to the machine's kinetic energy, whatever joint is cut, whatever the units, and with driven
/// coordinates and constraints moving on; dμ/dt is taken along the motion at the lock's pose, over the joint's own
/// time to rest, which the steps bound.
///
/// A fixed step may end well past the instant at which the joint's speed passed zero, where ρ is no longer that of the
/// instant: 0.6 rad of a crank past a dead centre it has fallen below 1. So the motion that the step took is judged
/// too, at the pose where the joint came to rest: between the poses at the step's two ends, where its speed passed
/// zero. Holding the joint there against the same acceleration would take 1/μ there over 1/μ here times the force that
/// holding it here takes: about once where the forces stopped it, and without bound at a dead point, where μ vanishes.
/// The lock is refused where that is twice or more, as it is where ρ is 1 or more and μ changes along a line.
bool takesOnlyMotionThatStops(Mechanism& mechanism, LockRow row, const Primitive& primitive) {
  const double v = primitive.stoppedVelocity;
  const double a = primitive.stoppedAcceleration;
  if (v == 0 || a == 0) return true;
  const double rest = std::abs(v / a);
  const double here = lockMobility(mechanism, row, 0);
  if (!(here > 0)) return true;
  const double rate = (lockMobility(mechanism, row, rest) - lockMobility(mechanism, row, -rest)) / (2 * rest);
  if (std::abs(v / a * rate / here) >= 1) return false;
  const KinematicData& work = *mechanism.kdata;
  if (!(primitive.restShare > 0) || primitive.stoppedAfter != work.seenTime) return true;
  const double atRest = lockMobilityBetween(mechanism, row, work.seenPositions, primitive.restShare);
  return !(here >= 2 * atRest);
}

/// Whether the new lock, the only one that the modes hold, can be held without conflicting with a driver or with the
/// constraints.
bool fitsTheRows(Mechanism& mechanism) { return tryModes(mechanism, false); }

/// The row that a new lock of a tree joint takes: one of its coordinates, which the machine without the lock has among
/// its free ones; none if the modes leave it out.
LockRow rowOfTreeLock(Mechanism& mechanism, const NewLock& lock) {
  numberFreeVelocities(mechanism);
  const IndexList& free = lock.joint->pointer->freeVelocities;
  const auto* at = std::ranges::find(free, lock.primitive->velocity);
  if (at == free.end()) return {};
  return {.freeCoordinate = lock.joint->algebra->firstFreeVelocity + static_cast<int>(at - free.begin())};
}

/// Whether a new lock of a cut joint, the only one that the modes hold, can be held: its rows must fit, and a lock that
/// ends a slide must take only motion that comes to rest with it. A lock that ends a break-away is taken by rule: it
/// takes back the motion gathered since the lock that it broke from. One that adds no rank to the loops' rows holds
/// what they already hold, to rounding, while its joint slides: the pose, not the forces, stops it.
bool canHoldCutLock(Mechanism& mechanism, const NewLock& lock) {
  if (!fitsTheRows(mechanism)) return false;
  if (!lock.primitive->lockEndsSlide) return true;
  const int index = rowOfCutLock(mechanism, lock);
  if (index < 0) return true;
  const int place = placeAmongActiveRows(mechanism, *lock.constraint, index);
  return place >= 0 && takesOnlyMotionThatStops(mechanism, {.activeRow = place}, *lock.primitive);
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

void refuseAllNewLocks(const Mechanism& mechanism) {
  forEachNewLock(mechanism, [](const NewLock& lock) { lock.primitive->lockRefused = true; });
}

/// Visits each new lock with the others that come at the same step set aside, and the velocities as they came.
template <class Visit>
void forEachLockAlone(Mechanism& mechanism, Visit visit) {
  forEachNewLock(mechanism, [&](const NewLock& judged) {
    restoreVelocities(mechanism);
    const auto others = [&](auto change) {
      forEachNewLock(mechanism, [&](const NewLock& other) {
        if (other.primitive != judged.primitive) change(other.element(), *other.primitive);
      });
    };
    others(setLockAside);
    visit(judged);
    others(takeLockBack);
  });
}

/// Marks refused each new lock of a tree joint that ends a slide and would take motion that does not come to rest with
/// it. Each is judged in the machine that none of the new locks holds, which is the machine with the others set aside
/// and its own lock too, so that the rows are chosen once for all of them.
void judgeTreeLocks(Mechanism& mechanism) {
  restoreVelocities(mechanism);
  forEachNewLock(mechanism, [](const NewLock& lock) { setLockAside(lock.element(), *lock.primitive); });
  if (tryModes(mechanism, false)) {
    forEachNewLock(mechanism, [&](const NewLock& lock) {
      if (lock.joint == nullptr || !lock.primitive->lockEndsSlide) return;
      const LockRow row = rowOfTreeLock(mechanism, lock);
      if (row.freeCoordinate >= 0 && !takesOnlyMotionThatStops(mechanism, row, *lock.primitive)) {
        lock.primitive->lockRefused = true;
      }
    });
  }
  forEachNewLock(mechanism, [](const NewLock& lock) { takeLockBack(lock.element(), *lock.primitive); });
}

/// A free coordinate on the way from one of a cut joint's bodies to the world, whose part of the machine its rows are
/// in; none where the drivers and the locks hold both ways still.
LockRow freeCoordinateCarrying(Mechanism& mechanism, const Constraint& constraint) {
  numberFreeVelocities(mechanism);
  for (const Joint* side : {constraint.joint1, constraint.joint2}) {
    for (const Joint* joint = side; joint != nullptr && !isWorld(*joint); joint = joint->pred) {
      if (!joint->pointer->freeVelocities.empty()) return {.freeCoordinate = joint->algebra->firstFreeVelocity};
    }
  }
  return {};
}

/// Marks refused each new lock, in a machine at rest whose rows its locks fit as they now stand, that the other rows
/// already hold at its pose, to rounding, as a piston's at a dead centre, while they leave its part of the machine some
/// motion: a cut joint's whose row the choice of rows drops, and a tree joint's whose μ is no more than ε times its μ
/// in the tree alone. Such a lock could keep the loop closed against a load on the rest of the machine only with a
/// force without bound, which leaves any static band: its joint breaks away at once. One whose part of the machine the
/// loops and the other locks hold still holds nothing, and is taken. True when one is refused.
bool refuseLocksAtDeadPoints(Mechanism& mechanism) {
  bool refused = false;
  const auto refuse = [&](const NewLock& lock) {
    lock.primitive->lockRefused = true;
    refused = true;
  };
  forEachNewLock(mechanism, [&](const NewLock& lock) {
    if (lock.constraint == nullptr) return;
    const int index = rowOfCutLock(mechanism, lock);
    if (index < 0 || placeAmongActiveRows(mechanism, *lock.constraint, index) >= 0) return;
    const LockRow row = freeCoordinateCarrying(mechanism, *lock.constraint);
    if (row.freeCoordinate >= 0 && motionsBesideLock(mechanism, row) > 0) refuse(lock);
  });

  restoreVelocities(mechanism);
  forEachNewLock(mechanism, [](const NewLock& lock) { setLockAside(lock.element(), *lock.primitive); });
  if (tryModes(mechanism, false)) {
    forEachNewLock(mechanism, [&](const NewLock& lock) {
      if (lock.joint == nullptr) return;
      LockRow row = rowOfTreeLock(mechanism, lock);
      if (row.freeCoordinate < 0) return;
      if (motionsBesideLock(mechanism, row) == 0) return;
      const double closed = lockMobility(mechanism, row, 0);
      row.alone = true;
      if (closed <= std::numeric_limits<double>::epsilon() * lockMobility(mechanism, row, 0)) refuse(lock);
    });
  }
  forEachNewLock(mechanism, [](const NewLock& lock) { takeLockBack(lock.element(), *lock.primitive); });
  restoreVelocities(mechanism);
  return refused;
}

/// Whether the new locks not refused fit the rows together, with the refused ones set aside. Then each fits alone too:
/// with fewer locks the rows have more coordinates to act on.
bool unrefusedLocksFit(Mechanism& mechanism) {
  restoreVelocities(mechanism);
  const auto refused = [&](auto change) {
    forEachNewLock(mechanism, [&](const NewLock& lock) {
      if (lock.primitive->lockRefused) change(lock.element(), *lock.primitive);
    });
  };
  refused(setLockAside);
  const bool fit = tryModes(mechanism, false);
  refused(takeLockBack);
  return fit;
}

/// Takes the new locks that can be held without taking motion from the rest of the machine, and marks the others
/// refused. Holding a slider at a dead point would stop the flywheel at once, which no finite friction can do. Each
/// lock is judged by itself, with the others that come at the same step set aside, so that one lock does not answer
/// for another elsewhere in the machine; a linked group, which locks only as a whole, is refused if one of its locks
/// is. A lock whose rows conflict with a driver or with the constraints is refused by itself too. A machine at rest is
/// left to the checks of the rows, so that a lock that holds against a driver from the start is reported; only a lock
/// at a dead point is refused there. False when some lock is refused, and nothing is applied yet.
bool takeNewLocks(Mechanism& mechanism) {
  if (!saveVelocities(mechanism)) {
    if (tryModes(mechanism, false) && refuseLocksAtDeadPoints(mechanism)) return false;
    applyModes(mechanism);
    return true;
  }
  judgeTreeLocks(mechanism);
  forEachLockAlone(mechanism, [&](const NewLock& judged) {
    if (judged.constraint != nullptr && !canHoldCutLock(mechanism, judged)) judged.primitive->lockRefused = true;
  });
  if (!unrefusedLocksFit(mechanism)) {
    forEachLockAlone(mechanism, [&](const NewLock& judged) {
      if (judged.joint != nullptr && !fitsTheRows(mechanism)) judged.primitive->lockRefused = true;
    });
  }
  forEachStictionElement(mechanism, [](const PrimitiveElement& element) {
    if (!element.primitives.linkAxes || !element.primitives.any(&Primitive::lockRefused)) return;
    for (Primitive& primitive : element.primitives.list) primitive.lockRefused = primitive.lockIsNew;
  });
  restoreVelocities(mechanism);
  bool allTaken = true;
  forEachNewLock(mechanism, [&](const NewLock& lock) { allTaken &= !lock.primitive->lockRefused; });
  if (allTaken && tryModes(mechanism, true)) return true;
  if (allTaken) refuseAllNewLocks(mechanism);
  return false;
}

/// Frees the refused locks, and makes the motion consistent with the locks that are taken. If those conflict together,
/// none is taken.
void refuseMarkedLocks(Mechanism& mechanism) {
  bool someTaken = false;
  forEachNewLock(mechanism, [&](const NewLock& lock) { someTaken |= !lock.primitive->lockRefused; });
  const auto release = [&] {
    restoreVelocities(mechanism);
    forEachStictionElement(mechanism, releaseNewLocks);
  };
  release();
  if (!someTaken || !tryModes(mechanism, true)) {
    if (someTaken) {
      refuseAllNewLocks(mechanism);
      release();
    }
    applyModes(mechanism);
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

  // Where a lock comes in the next step, its joint came to rest between this pose and that one.
  if (mechanism.kdata != nullptr) {
    saveJointPositions(mechanism, mechanism.kdata->seenPositions);
    mechanism.kdata->seenTime = mechanism.time;
  }
}

void eventHandler(Mechanism& mechanism) {
  // Without rows a lock holds its own coordinate alone. Otherwise a lock that would take the motion of the rest of the
  // machine is not taken: its primitive goes through zero speed, and its kinetic friction goes on.
  if (mechanism.kdata == nullptr || !haveNewLocks(mechanism)) {
    applyModes(mechanism);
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
