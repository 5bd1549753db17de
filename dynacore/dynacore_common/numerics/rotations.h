// Rotations about an axis, and directions across it.
#pragma once

#include <array>
#include <cmath>

#include "dynacore/dynacore_common/numerics/vector.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {

/// The right-handed rotation about a unit axis.
inline Matrix3 axisAngleToRotation(const Vector3& axis, double angle) {
  const auto [x, y, z] = axis.entries;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double k = 1 - c;
  const Vector3 first{k * x * x + c, k * x * y + s * z, k * z * x - s * y};
  const Vector3 second{k * x * y - s * z, k * y * y + c, k * z * y + s * x};
  return {{first, second, cross(first, second)}};
}

/// The same in the plane, about the axis (0, 0, axisZ) with axisZ = ±1.
inline Matrix2 planarAxisRotation(double axisZ, double angle) {
  const double c = std::cos(angle);
  // Planar set-up turns every hinge axis into exactly ±z; a tilted one scales the angle of the sine.
  if (std::abs(axisZ) != 1) {
    engineAssert("fabs(axis[2])==1", "Axis is not parallel to +/- z");
    const double s = std::sin(angle * axisZ);
    return {{{c, s}, {-s, c}}};
  }
  // The sine is odd, so this is the sine of the angle about the axis, and shares its reduction with the cosine.
  const double s = axisZ * std::sin(angle);
  return {{{c, s}, {-s, c}}};
}

/// Two normals of a nonzero axis a: the unit vector m, and a × m. m is the image of (0, 1, 0) under the Householder
/// reflection that takes a to the x axis, so for an axis in the x-y plane it lies in that plane too.
inline std::array<Vector3, 2> axisNormals(const Vector3& axis) {
  const Vector3 mirror = axis / (axis[0] < 0 ? -norm(axis) : norm(axis)) + Vector3{1, 0, 0};
  const Vector3 normal = Vector3{0, 1, 0} - mirror[1] / mirror[0] * mirror;
  return {normal, cross(axis, normal)};
}

}  // namespace dynacore
