// A tree joint as a chain of primitives: its record, and the steps that lead from the inboard body to the outboard one.
#pragma once

#include "dynacore/dynacore_common/elements/primitives/primitives.h"
#include "dynacore/dynacore_common/numerics/rotations.h"

namespace dynacore {

/// JointKinematics::privateData of a general joint, and the base of a connector's.
struct GeneralJointData : PrimitiveJointData {
  /// The frames that a spherical primitive joins, on the inboard and the outboard body; the second is transposed.
  Matrix3 inboardFrame;
  Matrix3 outboardFrameInverse;
};

/// Gives a joint the record of its kind, and the coordinate counts of its primitives.
template <class Data>
Data& createJointData(Joint& joint, const Primitives& primitives) {
  Owned<Data> record = makeOwned<Data>();
  Data& data = *record;
  joint.data->privateData = std::move(record);
  data.primitives = primitives;
  *joint.info = {primitives.positionCount, primitives.velocityCount, primitives.hasForceActuation()};
  return data;
}

/// Sets up the spherical primitive between two frames, and starts its quaternion at `offset`, which is their drawn
/// relative rotation in the block's direction.
inline void startQuaternion(Joint& joint, const Matrix3& inboard, const Matrix3& outboard, const Quaternion& offset) {
  auto& data = dataOf<GeneralJointData>(joint);
  data.inboardFrame = inboard;
  data.outboardFrameInverse = transposed(outboard);
  data.quaternionOffset = offset;

  const int index = std::ranges::find(data.primitives.list, PRIMITIVE_SPHERICAL, &Primitive::kind)->position;
  joint.data->quaternionIndex = index;
  PrimitiveElement(joint).oriented(offset).copyTo(&joint.data->positions[index]);
}

/// The rotation of a body that has turned from `rotation` about an axis fixed in it.
template <int Dim>
Matrix3 turned(const Matrix3& rotation, const Vector3& axis, double angle) {
  if constexpr (Dim == 3) {
    return rotation * axisAngleToRotation(axis, angle);
  } else {
    return embed(inDim<2>(rotation) * planarAxisRotation(axis[2], angle));
  }
}

/// Places one primitive's axes in the world, given the rotation before it, and returns the rotation after it.
template <int Dim>
Matrix3 rotationAfter(const Joint& joint, Primitive& primitive, const Matrix3& before) {
  if (primitive.isSpherical()) {
    auto& data = dataOf<GeneralJointData>(joint);
    data.primitives.inboardRotation = before * data.inboardFrame;
    const Matrix3 relative = quaternionToTransform(normalised(joint.data->quaternion()));
    return data.primitives.inboardRotation * relative * data.outboardFrameInverse;
  }
  primitive.worldAxis = rotate<Dim>(before, primitive.axis);
  if (primitive.kind != PRIMITIVE_REVOLUTE) return before;
  return turned<Dim>(before, primitive.axis, joint.data->positions[primitive.position]);
}

/// The angular velocities within a chain that its motion subspace depends on.
struct ChainSpin {
  std::array<Vector3, kMaxPrimitives> before;  ///< of what carries each primitive
  Vector3 beforeSpherical;
};

/// Sets the rates of the primitives' axes, from the inboard body outwards.
inline ChainSpin spinChain(const Joint& joint) {
  Primitives& primitives = dataOf<GeneralJointData>(joint).primitives;
  ChainSpin spin;
  Vector3 omega = joint.pred->algebra->bodyTwist.angular;
  for (int i = 0; i < primitives.list.size(); ++i) {
    Primitive& primitive = primitives.list[i];
    const double* rate = &joint.data->velocities[primitive.velocity];
    spin.before[i] = omega;
    primitive.worldAxisRate = cross(omega, primitive.worldAxis);
    if (primitive.kind == PRIMITIVE_REVOLUTE) omega += *rate * primitive.worldAxis;
    if (primitive.isSpherical()) {
      spin.beforeSpherical = omega;
      omega += primitives.inboardRotation * Vector3::from(rate);
    }
  }
  return spin;
}

}  // namespace dynacore
