// The geometry of a chain of primitives, from their `worldAxis`, `worldAxisRate` and `inboardRotation`.
#pragma once

#include "dynacore/dynacore_common/elements/primitives/primitives.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {

/// Sets the `offset` of each prismatic primitive so that their travels add up to `span`, the drawn vector from the
/// first attachment point to the second. Throws when the axes are dependent or cannot reach it.
void setPrismaticOffsets(Primitives& primitives, const Vector3& span, const char* blockName);

/// The same for a screw, whose `span` must lie along its axis.
void setScrewOffset(Primitives& screw, const Vector3& span, const char* blockName);

/// Records that axes of this kind, revolute or prismatic, have come into line.
[[nodiscard]] EngineError axesAligned(PrimitiveCode kind, const char* blockName);

/// Throws when two of the revolute, or two of the prismatic, axes have come into line.
void checkAxesNotAligned(const Primitives& primitives, PrimitiveCode kind, const char* blockName);

/// Writes the motion of the chain's end relative to its start, at the end point, for a unit rate of each velocity
/// coordinate. Returns the vector from the start to the end.
Vector3 chainUnitMotions(const Primitives& primitives, const PositionArray& positions, MotionSubspace& motions);

/// Writes their time derivatives. `inboardOmega` is the angular velocity of `inboardRotation`.
void chainUnitMotionRates(const Primitives& primitives, const PositionArray& positions, const VelocityArray& velocities,
                          const Vector3& inboardOmega, MotionSubspace& rates);

/// The motion of a point at `arm` from an axis, for a unit rate of turn about it.
inline Motion<3> turnMotion(const Vector3& axis, const Vector3& arm) { return {axis, cross(axis, arm)}; }

inline Motion<3> turnMotionRate(const Vector3& axis, const Vector3& axisRate, const Vector3& arm,
                                const Vector3& armRate) {
  return {axisRate, cross(axis, armRate) + cross(axisRate, arm)};
}

}  // namespace dynacore
