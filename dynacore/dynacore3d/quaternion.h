// Quaternion kinematics. A quaternion is (x, y, z, w), scalar last, and q' = ½ ω ⊗ q: the angular velocity ω is given
// in the axes in which the rotation is applied.
#pragma once

#include "dynacore/dynacore_common/numerics/vector.h"

namespace dynacore {

using Quaternion = Vector<4>;

inline Vector3 vectorPart(const Quaternion& q) { return {q[0], q[1], q[2]}; }
inline Quaternion conjugate(const Quaternion& q) { return {-q[0], -q[1], -q[2], q[3]}; }

inline Quaternion quaternionRate(const Quaternion& q, const Vector3& omega) {
  const Vector3 v = q[3] * omega + cross(omega, vectorPart(q));
  return 0.5 * Quaternion{v[0], v[1], v[2], -dot(omega, vectorPart(q))};
}

inline Quaternion quaternionAcceleration(const Quaternion& q, const Vector3& omega, const Vector3& alpha) {
  return quaternionRate(quaternionRate(q, omega), omega) + quaternionRate(q, alpha);
}

/// The inverse of `quaternionRate`, for a quaternion of any length.
inline Vector3 angularVelocity(const Quaternion& q, const Quaternion& rate) {
  const Vector3 v = vectorPart(q);
  const Vector3 vRate = vectorPart(rate);
  return 2 / dot(q, q) * (q[3] * vRate - rate[3] * v + cross(v, vRate));
}

/// The angular velocity that a unit rate of one component gives.
inline Vector3 quaternionRateColumn(const Quaternion& q, int component) {
  Quaternion rate;
  rate[component] = 1;
  return angularVelocity(q, rate);
}

/// The rotation matrix of a unit quaternion.
inline Matrix3 quaternionToTransform(const Quaternion& q) {
  const auto [x, y, z, w] = q.entries;
  const Vector3 first{w * w + x * x - y * y - z * z, 2 * (x * y + z * w), 2 * (x * z - y * w)};
  const Vector3 second{2 * (x * y - z * w), w * w - x * x + y * y - z * z, 2 * (y * z + x * w)};
  return {{first, second, cross(first, second)}};
}

/// The unit quaternion of a rotation matrix. Of its two signs, the one nearer to `previous`.
Quaternion transformToQuaternion(const Matrix3& rotation, const Quaternion& previous = {});

}  // namespace dynacore
