// The elementary measures of a constraint: products of directions, and of the separation of its attachment points.
#pragma once

#include <array>

#include "dynacore/dynacore_common/elements/constraints/equations/measure.h"
#include "dynacore/dynacore_common/records/constraint_records.h"

namespace dynacore {

/// From the follower's attachment point to the base's, as drawn. In the plane their heights do not count.
template <int Dim>
Vector3 drawnSeparation(const Constraint& constraint) {
  const Vector3 base = drawnReferencePoint(*constraint.joint1) + vectorOf(constraint.pos1_0);
  const Vector3 follower = drawnReferencePoint(*constraint.joint2) + vectorOf(constraint.pos2_0);
  return embed(inDim<Dim>(base - follower));
}

/// What a direction turns with.
enum class Side { World, Base, Follower };

/// One of several turns between the two bodies. It adds axis (share · (ω2 - ω1)) to an angular velocity.
struct Hinge {
  Rated<Vector3> axis;
  Rated<Vector3> share;
};

/// A vector in world axes, and what carries it: a side, or a frame that is one hinge away from that side.
template <int Dim>
struct Direction {
  Rated<Vector<Dim>> vector;
  Side side = Side::World;
  const Hinge* hinge = nullptr;
};

/// The two bodies of a constraint, as the latest sweeps left them.
template <int Dim>
class Sides {
 public:
  explicit Sides(const Constraint& constraint) : constraint_(constraint) {}

  /// The direction that a drawn vector has now, when the world or one of the bodies carries it.
  Direction<Dim> inWorld(const Vector3& drawn) const { return {{inDim<Dim>(drawn)}}; }
  Direction<Dim> onBase(const Vector3& drawn) const { return {carriedBy(*constraint_.joint1, drawn), Side::Base}; }
  Direction<Dim> onFollower(const Vector3& drawn) const {
    return {carriedBy(*constraint_.joint2, drawn), Side::Follower};
  }

  /// From the follower's attachment point to the base's.
  Rated<Vector<Dim>> separation() const {
    const ConstraintVectors& at = *constraint_.locate;
    const Vector3 velocity1 = constraint_.joint1->algebra->bodyTwist.linear + at.r1Rate;
    const Vector3 velocity2 = constraint_.joint2->algebra->bodyTwist.linear + at.r2Rate;
    return {inDim<Dim>((at.p1 + at.r1) - (at.p2 + at.r2)), inDim<Dim>(velocity1 - velocity2)};
  }

 private:
  static Rated<Vector<Dim>> carriedBy(const Joint& joint, const Vector3& drawn) {
    return turningAt(angularInDim<Dim>(joint.algebra->bodyTwist.angular),
                     inDim<Dim>(joint.data->rotation) * inDim<Dim>(drawn));
  }

  const Constraint& constraint_;
};

// ---- Slopes ----

/// Of a measure that grows by force · (v1 - v2), with the velocities of the attachment points.
template <int Dim>
Rated<Slopes<Dim>> bySliding(const Rated<Vector<Dim>>& force) {
  return {{{{}, force.value}, {{}, force.value}}, {{{}, force.rate}, {{}, force.rate}}};
}

/// Of a measure that grows by moment1 · ω1 - moment2 · ω2.
template <int Dim>
Rated<Slopes<Dim>> byTurning(const Rated<Angular<Dim>>& moment1, const Rated<Angular<Dim>>& moment2) {
  return {{{moment1.value}, {moment2.value}}, {{moment1.rate}, {moment2.rate}}};
}

/// Of a measure that grows by moment · ω, with the angular velocity of a direction.
template <int Dim>
Rated<Slopes<Dim>> byTurning(const Direction<Dim>& direction, const Rated<Angular<Dim>>& moment) {
  Rated<Angular<Dim>> moment1, moment2;
  if (direction.side == Side::Base) moment1 = moment;
  if (direction.side == Side::Follower) moment2 = -moment;
  if constexpr (Dim == 3) {
    if (direction.hinge != nullptr) {
      const Rated<Vector3> shared = dot(direction.hinge->axis, moment) * direction.hinge->share;
      return byTurning<3>(moment1 - shared, moment2 - shared);
    }
  }
  return byTurning<Dim>(moment1, moment2);
}

// ---- Measures. `d` is the separation. ----

/// a · b
template <int Dim>
Measure<Dim> cosine(const Direction<Dim>& a, const Direction<Dim>& b) {
  const auto moment = cross(a.vector, b.vector);
  return {dot(a.vector, b.vector), byTurning(a, moment) - byTurning(b, moment)};
}

/// a · d
template <int Dim>
Measure<Dim> along(const Direction<Dim>& a, const Rated<Vector<Dim>>& d) {
  return {dot(a.vector, d), byTurning(a, cross(a.vector, d)) + bySliding(a.vector)};
}

/// |d|. It has no slopes where d is zero.
template <int Dim>
Measure<Dim> distance(const Rated<Vector<Dim>>& d) {
  return {norm(d), bySliding(normalised(d))};
}

/// The slopes of (a × b) · c that come from the turning of a and b.
inline Rated<Slopes<3>> volumeByTurning(const Direction<3>& a, const Direction<3>& b, const Rated<Vector3>& c) {
  return byTurning(a, cross(a.vector, cross(b.vector, c))) + byTurning(b, cross(b.vector, cross(c, a.vector)));
}

/// (a × b) · d
inline Measure<3> volume(const Direction<3>& a, const Direction<3>& b, const Rated<Vector3>& d) {
  const Rated<Vector3> normal = cross(a.vector, b.vector);
  return {dot(normal, d), volumeByTurning(a, b, d) + bySliding(normal)};
}

/// (a × b) · c
inline Measure<3> volume(const Direction<3>& a, const Direction<3>& b, const Direction<3>& c) {
  const Rated<Vector3> normal = cross(a.vector, b.vector);
  return {dot(normal, c.vector), volumeByTurning(a, b, c.vector) + byTurning(c, cross(c.vector, normal))};
}

/// The components of the separation in world axes.
template <int Dim>
std::array<Measure<Dim>, Dim> components(const Rated<Vector<Dim>>& d) {
  std::array<Measure<Dim>, Dim> measures;
  for (int i = 0; i < Dim; ++i) {
    measures[i] = {{d.value[i], d.rate[i]}, bySliding<Dim>({Matrix<Dim>::identity().columns[i]})};
  }
  return measures;
}

/// The two drawn normals of an axis; see `axisNormals`.
using Normals = std::array<Vector3, 2>;

/// The components of the separation across an axis of the base.
inline std::array<Measure<3>, 2> offsetsAcross(const Sides<3>& sides, const Normals& normals) {
  const Rated<Vector3> d = sides.separation();
  return {along(sides.onBase(normals[0]), d), along(sides.onBase(normals[1]), d)};
}

/// The components of baseAxis × followerAxis along the normals of the base's axis.
inline std::array<Measure<3>, 2> misalignment(const Sides<3>& sides, const Normals& baseNormals,
                                              const Vector3& followerAxis) {
  const Direction<3> axis = sides.onFollower(followerAxis);
  return {-cosine(sides.onBase(baseNormals[1]), axis), cosine(sides.onBase(baseNormals[0]), axis)};
}

/// How far an angle is from the one with the cosine `kept`, to first order.
inline Measure<3> angleError(const Measure<3>& cosine, double kept) {
  return (cosine - kept) / std::sqrt(1 - kept * kept);
}

}  // namespace dynacore
