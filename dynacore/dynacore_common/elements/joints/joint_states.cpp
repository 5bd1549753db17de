/*
 * Moves a tree joint's coordinates between the solver's state vector and the joint's own arrays,
 * and writes their derivatives. Installation looks at the primitives once and picks either a loop
 * over them or a shorter version for a joint with one free coordinate. Both versions must read and
 * write the same number of values in the same order, because a cursor carries the place in the
 * vector from one value to the next. Values pass through the block's direction on the way in and
 * on the way out.
 */
#include "dynacore/dynacore_common/elements/joints/joint_states.h"

#include "dynacore/dynacore_common/elements/primitives/primitives.h"

namespace dynacore {
namespace {

// ---- Any joint ----

Vector3 triple(const VelocityArray& values, const Primitive& spherical) {
  return Vector3::from(&values[spherical.velocity]);
}

// Must run before extractVelocityState, which needs the new quaternion to turn a quaternion rate
// into an angular velocity.
void extractPositionState(Joint& joint, StateCursor& state, bool keepInitialValues) {
  const PrimitiveElement element(joint);
  for (const Primitive& primitive : element.primitives.list) {
    if (primitive.isDriven()) continue;
    double& position = element.positions[primitive.position];
    if (primitive.isSpherical()) {
      // The state holds the quaternion less its offset, so the offset is added back before
      // normalising, and the orientation comes last: the reverse of the order in writeStates.
      const Quaternion q = state.read<4>() + dataOf<PrimitiveJointData>(joint).quaternionOffset;
      element.oriented(normalised(q)).copyTo(&position);
      continue;
    }
    // The value is read even if it is then dropped, since the cursor has to move past it for the
    // next primitive.
    const double value = element.oriented(state.read());
    if (!(keepInitialValues && primitive.hasInitialCondition)) position = value;
  }
}

void extractVelocityState(Joint& joint, StateCursor& state, bool keepInitialValues) {
  const PrimitiveElement element(joint);
  for (const Primitive& primitive : element.primitives.list) {
    if (primitive.isDriven()) continue;
    double& velocity = element.velocities[primitive.velocity];
    if (primitive.isSpherical()) {
      angularVelocity(joint.data->quaternion(), element.oriented(state.read<4>())).copyTo(&velocity);
      continue;
    }
    const double value = element.oriented(state.read());
    // A kept initial velocity wins over the lock; otherwise a locked primitive gets zero, whatever
    // the state holds.
    if (!(keepInitialValues && primitive.hasInitialCondition)) velocity = primitive.isLocked() ? 0 : value;
  }
}

/// Writes ofScalar(primitive) or ofSpherical(primitive) for each primitive that has states, in the block's direction.
template <class OfScalar, class OfSpherical>
void writeStates(const Joint& joint, OutputCursor& out, OfScalar ofScalar, OfSpherical ofSpherical,
                 const Quaternion& origin = {}) {
  const PrimitiveElement element(joint);
  for (const Primitive& primitive : element.primitives.list) {
    if (primitive.isDriven()) continue;
    if (primitive.isSpherical()) {
      out.write(element.oriented(ofSpherical(primitive)) - origin);
    } else {
      out.write(element.oriented(ofScalar(primitive)));
    }
  }
}

void putPositionState(const Joint& joint, OutputCursor& out) {
  const JointKinematics& data = *joint.data;
  writeStates(
      joint, out, [&](const Primitive& p) { return data.positions[p.position]; },
      [&](const Primitive&) { return data.quaternion(); }, dataOf<PrimitiveJointData>(joint).quaternionOffset);
}

void putVelocityState(const Joint& joint, OutputCursor& out) {
  const JointKinematics& data = *joint.data;
  writeStates(
      joint, out, [&](const Primitive& p) { return data.velocities[p.velocity]; },
      [&](const Primitive& p) { return quaternionRate(data.quaternion(), triple(data.velocities, p)); });
}

// Zero for a locked primitive keeps its position state constant while the solver integrates.
// putVelocityState writes the stored velocity without that test.
void putPositionDerivatives(const Joint& joint, OutputCursor& out) {
  const JointKinematics& data = *joint.data;
  writeStates(
      joint, out, [&](const Primitive& p) { return p.isLocked() ? 0 : data.velocities[p.velocity]; },
      [&](const Primitive& p) { return quaternionRate(data.quaternion(), triple(data.velocities, p)); });
}

void putVelocityDerivatives(const Joint& joint, OutputCursor& out) {
  const JointKinematics& data = *joint.data;
  writeStates(
      joint, out, [&](const Primitive& p) { return p.isLocked() ? 0 : data.accelerations[p.velocity]; },
      [&](const Primitive& p) {
        // The angular velocity is needed beside the acceleration, because the quaternion that
        // relates them to the rate is itself changing.
        return quaternionAcceleration(data.quaternion(), triple(data.velocities, p), triple(data.accelerations, p));
      });
}

// ---- The usual joint, with one coordinate that is always free: it need not look at its primitives ----

bool isPlain(const Primitives& primitives) {
  const Primitive& only = primitives.list[0];
  return primitives.positionCount == 1 && !only.isDriven() && !only.hasStiction;
}

template <auto Coordinates>
void extractPlainState(Joint& joint, StateCursor& state, bool keepInitialValues) {
  // Read before the early return, so that the cursor moves on even when the initial value is kept.
  const double value = state.read();
  if (keepInitialValues && dataOf<PrimitiveJointData>(joint).primitives.list[0].hasInitialCondition) return;
  (joint.data->*Coordinates)[0] = joint.isReversed ? -value : value;
}

template <auto Coordinates>
void putPlainState(const Joint& joint, OutputCursor& out) {
  const double value = (joint.data->*Coordinates)[0];
  out.write(joint.isReversed ? -value : value);
}

}  // namespace

void installStateMethods(Joint& joint, const MethodInstaller& install, const StateMethodNames& names) {
  constexpr auto kPositions = &JointKinematics::positions;
  constexpr auto kVelocities = &JointKinematics::velocities;
  constexpr auto kAccelerations = &JointKinematics::accelerations;
  const bool plain = isPlain(dataOf<PrimitiveJointData>(joint).primitives);
  JointMethodTable& methods = *joint.methods;

  install(methods.extractPositionState, names.extractPositionState,
          plain ? &extractPlainState<kPositions> : extractPositionState);
  install(methods.extractVelocityState, names.extractVelocityState,
          plain ? &extractPlainState<kVelocities> : extractVelocityState);
  install(methods.putPositionState, names.putPositionState, plain ? &putPlainState<kPositions> : putPositionState);
  install(methods.putVelocityState, names.putVelocityState, plain ? &putPlainState<kVelocities> : putVelocityState);
  // The derivative of a plain position is the stored velocity, so the same template serves with
  // another array. On a reversed joint a velocity of 0.5 is written as -0.5.
  install(methods.putPositionDerivatives, names.putPositionDerivatives,
          plain ? &putPlainState<kVelocities> : putPositionDerivatives);
  install(methods.putVelocityDerivatives, names.putVelocityDerivatives,
          plain ? &putPlainState<kAccelerations> : putVelocityDerivatives);
}

}  // namespace dynacore
