// A cut joint made of primitives. Its rows come from two sets, chosen by the numbers of its prismatic and of its
// revolute primitives: first the translational set's, then the rotational set's. Within a set the permanent rows come
// first, and then the primitives' own.
#pragma once

#include "dynacore/dynacore_common/elements/constraints/cut_joints/cut_joint.h"

namespace dynacore {

struct PrimitiveSetMethods {
  Slot<void(Constraint&)> coordinates;  ///< measures the positions of the set's free primitives
  Slot<void(Constraint&)> positionEquations;
  Slot<void(Constraint&)> velocityEquations;
  Slot<void(Constraint&)> accelerationEquations;
  Slot<bool(Constraint&)> testEquations;
};

/// Which frame along the joint carries a primitive's axis.
enum class Carrier { Base, AfterFirstTurn, BeforeLastTurn, Follower };

struct GeneralConstraintData : CutJointData {
  /// The places of the primitives of one kind.
  using Places = FixedList<int, kMaxPrimitives>;

  /// Six freedoms that nothing senses or actuates: there is nothing to compute, and no pose is singular.
  bool isFreeJoint = false;
  /// Whether a sensor, an actuator or a row reads the coordinates. Otherwise only the angles are measured.
  bool tracksCoordinates = false;

  PrimitiveSetMethods translational, rotational;
  int translationalRowCount = 0;
  Places revolutes, prismatics;
  std::array<Carrier, kMaxPrimitives> carriers{};
  Normals revoluteNormals, prismaticNormals;  ///< of the axis, where there is only one

  JointIndexArrays lists;
  MotionSubspace primitiveAxes{};  ///< the follower's relative motion, at its attachment point, for unit rates

  const Primitive& revolute(int i) const { return primitives.list[revolutes[i]]; }
  const Primitive& prismatic(int i) const { return primitives.list[prismatics[i]]; }
};

inline GeneralConstraintData& generalData(const Constraint& constraint) {
  return dataOf<GeneralConstraintData>(constraint);
}

// ---- The two sets ----

template <int Dim>
void installRevoluteSet(Constraint& constraint, const MethodInstaller& install);
template <int Dim>
void installPrismaticSet(Constraint& constraint, const MethodInstaller& install);

// ---- Coordinates and forces ----

/// The present direction of a drawn vector that a frame of the joint carries.
Vector3 carried(const Constraint& constraint, Carrier carrier, const Vector3& drawn);
Vector3 angularVelocityOf(const Constraint& constraint, Carrier carrier);

void computeGeneralConstraintPositionParameters(Constraint& constraint, bool isMajorTimeStep);
void computeGeneralConstraintVelocityParameters(Constraint& constraint);
void computeGeneralConstraintAccelerationParameters(Constraint& constraint);

void computeGeneralConstraintTorque(Constraint& constraint);
template <int Dim>
void powerGeneralConstraint(Constraint& constraint);

}  // namespace dynacore
