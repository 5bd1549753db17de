// What the cut general joint and the cut screw share. A free coordinate is measured from the two bodies. One that is
// held, by a driver, a lock or an initial condition, keeps its value, and a row of its own makes the bodies follow.
#pragma once

#include "dynacore/dynacore_common/elements/constraints/equations/geometry.h"
#include "dynacore/dynacore_common/elements/constraints/equations/row_writer.h"
#include "dynacore/dynacore_common/elements/primitives/primitives.h"

namespace dynacore {

/// Whether a primitive's coordinate can ever be held, and so has a row.
inline bool ownsRow(const Primitive& primitive) {
  if (primitive.kind != PRIMITIVE_REVOLUTE && primitive.kind != PRIMITIVE_PRISMATIC) return false;
  return primitive.isDriven() || primitive.hasInitialCondition || primitive.hasStiction;
}

struct CutJointData : PrimitiveConstraintData {
  bool icEquationsOn = false;
  /// The state of each primitive's own row: Driven, Inactive, or Unset when it has none.
  std::array<RowKind, kMaxPrimitives> drivingInfo{};

  bool isHeld(const Primitive& primitive) const {
    return primitive.isDriven() || primitive.isLocked() || (icEquationsOn && primitive.hasInitialCondition);
  }

  /// Stores a measured position, unless the coordinate is held.
  void setFreePosition(const Primitive& primitive, double position) {
    if (!isHeld(primitive)) positionCoordinates[primitive.position] = position;
  }

  /// A primitive's coordinate, taken as a given function of the time.
  template <int Dim>
  Measure<Dim> coordinate(const Primitive& primitive) const {
    return prescribed<Dim>(positionCoordinates[primitive.position], velocityCoordinates[primitive.velocity],
                           accelerationCoordinates[primitive.velocity]);
  }
};

void updateDrivingInfo(Constraint& constraint);
bool hasStiction(const Constraint& constraint);

/// `Engine` is the compiled record, which holds the initial conditions.
template <class Engine>
void toggleIcEquations(Constraint& constraint, bool on) {
  dataOf<CutJointData>(constraint).icEquationsOn = on;
  const Engine& engine = engineOf<Engine>(constraint);
  if (on) applyInitialConditions(PrimitiveElement(constraint), engine.icposition, engine.icvelocity);
}

/// Lets `load` act on the follower at its attachment point, and its reaction on the base.
template <int Dim>
void applyActuatorLoad(Constraint& constraint, const Load<3>& load);

/// The cosine and the sine of the angle by which the follower has turned about an axis, or a multiple of both.
template <int Dim>
struct Heading {
  Measure<Dim> cosine, sine;

  double angle() const { return std::atan2(sine.value(), cosine.value()); }
};

/// About an axis that is common to both bodies.
template <int Dim>
Heading<Dim> headingAbout(const Sides<Dim>& sides, const Normals& normals) {
  const Direction<Dim> pointer = sides.onFollower(normals[0]);
  return {cosine(sides.onBase(normals[0]), pointer), cosine(sides.onBase(normals[1]), pointer)};
}

/// Whether a primitive's own row is in force, for the caller to write. One that is switched off is written here.
template <Pass P>
bool beginOwnRow(RowWriter<P>& rows, RowKind kind) {
  if (kind.code == RowCode::Inactive) rows.zeros(RowCode::Inactive);
  return kind.code == RowCode::Driven;
}

/// The row sin(angle - heading). It also vanishes half a turn away, which the test does not accept.
template <Pass P, int Dim>
void writeHeldAngle(RowWriter<P>& rows, RowKind kind, const Measure<Dim>& angle, const Heading<Dim>& heading) {
  const Measure<Dim> s = sin(angle);
  const Measure<Dim> c = cos(angle);
  rows.angle(s * heading.cosine - c * heading.sine, kind);
  rows.require(c.value() * heading.cosine.value() + s.value() * heading.sine.value() >= 0);
}

}  // namespace dynacore
