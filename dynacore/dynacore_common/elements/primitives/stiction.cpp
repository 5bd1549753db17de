#include "dynacore/dynacore_common/elements/primitives/stiction.h"

#include <cmath>
#include <utility>

#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

using enum StictionMode;

/// How many locking thresholds of speed make a primitive count as sliding.
constexpr double kSlidingThresholds = 5;

/// A primitive that breaks away in a loop which another lock still holds has no acceleration but rounding, of either
/// sign. If that locked it again, the two would take turns without end.
constexpr double kAccelerationNoise = 1e-9;

/// One record of the event block's input.
struct FrictionBand {
  double test = 0;
  double upper = 0;
  double lower = 0;

  static FrictionBand read(InputCursor& in) { return {in.read(), in.read(), in.read()}; }
  FrictionBand scaled(const double* factors) const {
    return {test * factors[0], upper * factors[1], lower * factors[2]};
  }
  bool exceeded() const { return test >= upper || test <= lower; }
};
constexpr int kBandSignals = 3;

template <class Visit>
void forEachStiction(const PrimitiveElement& element, Visit visit) {
  for (Primitive& primitive : element.primitives.list) {
    if (primitive.hasStiction) visit(primitive);
  }
}

bool allInMode(const PrimitiveElement& element, StictionMode mode) {
  return !element.primitives.any([&](const Primitive& p) { return p.hasStiction && p.mode != mode; });
}

double lockThreshold(const PrimitiveElement& element, const Primitive& primitive) {
  const double threshold = element.primitives.lockTolerance->real[&primitive - element.primitives.list.begin()];
  if (!(threshold > 0)) {
    throw setErrorMsg(
        "Error originates in Mechanical block %s. Specify non-negative locking velocity threshold in the connected "
        "stiction actuator.",
        {element.blockName});
  }
  return threshold;
}

/// Keeps the motion that a lock stops, for the event handler to give back if it refuses the lock.
void markNewLock(const PrimitiveElement& element, Primitive& primitive) {
  const double velocity = element.velocities[primitive.velocity];
  const double now = element.primitives.mechanism->time;
  primitive.lockIsNew = true;
  primitive.stoppedVelocity = velocity;
  primitive.stoppedAcceleration = element.accelerations[primitive.velocity];
  primitive.restShare = 0;
  if (velocity * primitive.seenVelocity < 0 && primitive.seenTime < now) {
    primitive.restShare = primitive.seenVelocity / (primitive.seenVelocity - velocity);
    primitive.stoppedAfter = primitive.seenTime;
  }
}

/// Keeps the speed that a step ended at, for finding where within the next one the primitive comes to rest.
void see(const PrimitiveElement& element, Primitive& primitive, double velocity) {
  primitive.seenVelocity = velocity;
  primitive.seenTime = element.primitives.mechanism->time;
}

void stop(const PrimitiveElement& element, Primitive& primitive, StictionMode mode) {
  const bool slides = primitive.mode == SlidingForward || primitive.mode == SlidingBackward;
  primitive.lockEndsSlide = slides || (primitive.mode == Resting && primitive.lockEndsSlide);
  if (mode == Locked) markNewLock(element, primitive);
  primitive.mode = mode;
  element.velocities[primitive.velocity] = 0;
  element.accelerations[primitive.velocity] = 0;
}

/// Releases a primitive against the force with which its lock held it, or into `inBalance` when there was none.
void breakAway(const PrimitiveElement& element, Primitive& primitive, StictionMode inBalance) {
  const double holdingForce = element.drivingForces[primitive.velocity] - element.appliedForces[primitive.velocity];
  if (holdingForce > 0) primitive.mode = BreakingBackward;
  if (holdingForce < 0) primitive.mode = BreakingForward;
  if (holdingForce == 0) primitive.mode = inBalance;
  element.primitives.unlockTime = element.primitives.mechanism->time;
}

/// Whether a primitive that slides has slowed to `restSpeed`, or one that breaks away accelerates the wrong way.
bool hasStopped(const PrimitiveElement& element, const Primitive& primitive, double restSpeed) {
  switch (primitive.mode) {
    case SlidingForward: return element.velocities[primitive.velocity] <= restSpeed;
    case SlidingBackward: return element.velocities[primitive.velocity] >= -restSpeed;
    case BreakingForward: return element.accelerations[primitive.velocity] < -kAccelerationNoise;
    case BreakingBackward: return element.accelerations[primitive.velocity] > kAccelerationNoise;
    default: return false;
  }
}

/// Lets a primitive that rests or breaks away slide once it is fast enough.
void startSliding(const PrimitiveElement& element, Primitive& primitive, double threshold) {
  const double velocity = element.velocities[primitive.velocity];
  const bool timePassed = element.primitives.mechanism->time > element.primitives.unlockTime;
  const auto maySlide = [&](StictionMode breaking) {
    return primitive.mode == Resting || (primitive.mode == breaking && timePassed);
  };
  if (velocity > kSlidingThresholds * threshold && maySlide(BreakingForward)) primitive.mode = SlidingForward;
  if (velocity < -kSlidingThresholds * threshold && maySlide(BreakingBackward)) primitive.mode = SlidingBackward;
}

/// How a primitive that does not lock moves on: it slides the way it moves, or breaks away the way it accelerates. One
/// alone that neither moves nor accelerates but by rounding, as a piston at rest at a dead centre, rests until it
/// slides the way it starts to move: breaking away either way, it would lock again as soon as it moved the other.
StictionMode passingMode(const PrimitiveElement& element, const Primitive& primitive) {
  const double velocity = element.velocities[primitive.velocity];
  const double acceleration = element.accelerations[primitive.velocity];
  if (velocity > 0) return SlidingForward;
  if (velocity < 0) return SlidingBackward;
  if (!element.primitives.linkAxes && std::abs(acceleration) <= kAccelerationNoise) return Resting;
  return acceleration < 0 ? BreakingBackward : BreakingForward;
}

void writeBandCrossings(const FrictionBand& band, bool locked, OutputCursor& out) {
  out.write(locked ? band.test - band.upper : 1);
  out.write(locked ? band.test - band.lower : -1);
}

}  // namespace

void unlockAxes(const PrimitiveElement& element) {
  forEachStiction(element, [](Primitive& primitive) {
    primitive.mode = Unlocked;
    primitive.lockIsNew = false;
    primitive.lockRefused = false;
    primitive.lockEndsSlide = false;
    primitive.seenVelocity = 0;
  });
}

void setupInitialModes(const PrimitiveElement& element) {
  forEachStiction(element, [&](Primitive& primitive) {
    const double velocity = element.velocities[primitive.velocity];
    primitive.lockEndsSlide = false;
    primitive.seenVelocity = 0;
    if (velocity > 0) primitive.mode = SlidingForward;
    if (velocity < 0) primitive.mode = SlidingBackward;
    if (velocity == 0) primitive.mode = element.primitives.linkAxes ? Resting : Locked;
  });
  if (allInMode(element, Resting)) forEachStiction(element, [](Primitive& primitive) { primitive.mode = Locked; });
  forEachStiction(element, [&](Primitive& primitive) {
    if (primitive.isLocked()) markNewLock(element, primitive);
  });
}

bool hasNewLocks(const PrimitiveElement& element) { return element.primitives.any(&Primitive::lockIsNew); }

void keepNewLocks(const PrimitiveElement& element) {
  forEachStiction(element, [](Primitive& primitive) {
    primitive.lockIsNew = false;
    primitive.lockRefused = false;
  });
}

void releaseNewLocks(const PrimitiveElement& element) {
  forEachStiction(element, [&](Primitive& primitive) {
    if (primitive.lockIsNew && primitive.lockRefused) setLockAside(element, primitive);
  });
}

void aimReleasedLocks(const PrimitiveElement& element) {
  forEachStiction(element, [&](Primitive& primitive) {
    if (primitive.lockIsNew && primitive.lockRefused) primitive.mode = passingMode(element, primitive);
  });
}

void setLockAside(const PrimitiveElement& element, Primitive& primitive) {
  element.velocities[primitive.velocity] = primitive.stoppedVelocity;
  element.accelerations[primitive.velocity] = primitive.stoppedAcceleration;
  primitive.mode = passingMode(element, primitive);
}

void takeLockBack(const PrimitiveElement& element, Primitive& primitive) {
  primitive.mode = Locked;
  element.velocities[primitive.velocity] = 0;
  element.accelerations[primitive.velocity] = 0;
}

bool advanceIndependentModes(const PrimitiveElement& element, InputCursor& in) {
  const double* factors = element.primitives.stictionScaling->real;
  bool changed = false;
  forEachStiction(element, [&](Primitive& primitive) {
    const double threshold = lockThreshold(element, primitive);
    const FrictionBand band = FrictionBand::read(in).scaled(factors);
    factors += kBandSignals;
    const double velocity = element.velocities[primitive.velocity];

    if (primitive.isLocked() && band.exceeded()) {
      breakAway(element, primitive, element.primitives.staysLockedInBalance ? Locked : BreakingBackward);
      changed = true;
    } else if (hasStopped(element, primitive, 0)) {
      stop(element, primitive, Locked);
      changed = true;
    } else {
      startSliding(element, primitive, threshold);
    }
    see(element, primitive, velocity);
  });
  return changed;
}

bool advanceLinkedModes(const PrimitiveElement& element, InputCursor& in) {
  const FrictionBand band = FrictionBand::read(in).scaled(element.primitives.stictionScaling->real);

  // A locked group waits for its one record.
  if (allInMode(element, Locked)) {
    if (!band.exceeded()) return false;
    forEachStiction(element, [&](Primitive& primitive) { breakAway(element, primitive, Resting); });
    return true;
  }

  // Otherwise each primitive comes to rest by itself, and the last one locks the group.
  forEachStiction(element, [&](Primitive& primitive) {
    const double threshold = lockThreshold(element, primitive);
    const double velocity = element.velocities[primitive.velocity];
    if (hasStopped(element, primitive, threshold)) {
      stop(element, primitive, Resting);
    } else {
      startSliding(element, primitive, threshold);
    }
    see(element, primitive, velocity);
  });
  if (!allInMode(element, Resting)) return false;
  forEachStiction(element, [&](Primitive& primitive) { stop(element, primitive, Locked); });
  return true;
}

void writeZeroCrossings(const PrimitiveElement& element, InputCursor& in, OutputCursor& out) {
  const bool linked = element.primitives.linkAxes && element.primitives.hasStiction();
  forEachStiction(element, [&](const Primitive& primitive) {
    const double velocity = element.velocities[primitive.velocity];
    out.write(primitive.mode == SlidingForward ? velocity : -1);
    out.write(primitive.mode == SlidingBackward ? velocity : 1);
    if (!linked) writeBandCrossings(FrictionBand::read(in), primitive.isLocked(), out);
  });
  if (linked) writeBandCrossings(FrictionBand::read(in), allInMode(element, Locked), out);
}

bool publishModes(const PrimitiveElement& element, int32_t*& modes) {
  bool changed = false;
  forEachStiction(element, [&](const Primitive& primitive) {
    const auto mode = static_cast<int32_t>(primitive.mode);
    if (std::exchange(*modes++, mode) != mode) changed = true;
  });
  return changed;
}

}  // namespace dynacore
