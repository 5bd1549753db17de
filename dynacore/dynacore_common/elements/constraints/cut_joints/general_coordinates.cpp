// The coordinates of a cut general joint, from the motion of its two bodies, and the loads of its actuators.
#include "dynacore/dynacore_common/elements/constraints/cut_joints/general_constraint.h"
#include "dynacore/dynacore_common/elements/primitives/chain.h"
#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/numerics/rotations.h"

namespace dynacore {
namespace {

bool isIdle(const GeneralConstraintData& data) { return data.isFreeJoint && !data.icEquationsOn; }

void updateAxes(const Constraint& constraint, const GeneralConstraintData::Places& places, PrimitiveCode kind) {
  GeneralConstraintData& data = generalData(constraint);
  for (const int place : places) {
    Primitive& primitive = data.primitives.list[place];
    primitive.worldAxis = carried(constraint, data.carriers[place], primitive.axis);
  }
  if (places.size() > 1) checkAxesNotAligned(data.primitives, kind, constraint.blockName);
}

/// The load with the same six numbers as a motion.
Load<3> asLoad(const Motion<3>& motion) { return {motion.angular, motion.linear}; }

/// Solves F Fᵀ x = b in place, where the rows of F are the unit motions of the free coordinates.
void solveGram(const GeneralConstraintData& data, VelocityArray& b) {
  const IndexList& free = data.lists.freeVelocities;
  const int n = free.size();
  if (n == 0) return;
  std::array<double, kMaxVelocities * kMaxVelocities> gram;
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) gram[i + n * j] = dot(asLoad(data.primitiveAxes[free[i]]), data.primitiveAxes[free[j]]);
  }
  VelocityArray tau, work;
  std::array<int, kMaxVelocities> pivots;
  qrFactorFree(n, n, gram.data(), tau.data(), pivots.data(), work.data());
  qrRankSolve(n, n, gram.data(), b.data(), tau.data(), pivots.data());
}

/// Sets the free entries of `rates` so that, with the driven ones, they best explain a relative motion.
void fitFreeRates(const GeneralConstraintData& data, Motion<3> relative, VelocityArray& rates) {
  for (const int i : data.lists.drivenVelocities) relative -= rates[i] * data.primitiveAxes[i];
  const IndexList& free = data.lists.freeVelocities;
  VelocityArray fitted{};
  for (int f = 0; f < free.size(); ++f) fitted[f] = dot(asLoad(data.primitiveAxes[free[f]]), relative);
  solveGram(data, fitted);
  for (int f = 0; f < free.size(); ++f) rates[free[f]] = fitted[f];
}

/// The follower's motion less the base's, both moved to the follower's attachment point.
Motion<3> relativeMotion(const Constraint& constraint, Motion<3> JointAlgebra::* motion) {
  const ConstraintVectors& at = *constraint.locate;
  return shiftMotion(at.r2, constraint.joint2->algebra->*motion) -
         shiftMotion(at.p2 + at.r2 - at.p1, constraint.joint1->algebra->*motion);
}

const Primitive& lastRevolute(const GeneralConstraintData& data) { return data.revolute(data.revolutes.size() - 1); }

}  // namespace

Vector3 carried(const Constraint& constraint, Carrier carrier, const Vector3& drawn) {
  const GeneralConstraintData& data = generalData(constraint);
  const auto turned = [&](const Primitive& turn, double sign) {
    return axisAngleToRotation(turn.axis, sign * data.positionCoordinates[turn.position]) * drawn;
  };
  if (carrier == Carrier::Base) return constraint.joint1->data->rotation * drawn;
  if (carrier == Carrier::AfterFirstTurn) return constraint.joint1->data->rotation * turned(data.revolute(0), 1);
  if (carrier == Carrier::BeforeLastTurn) return constraint.joint2->data->rotation * turned(lastRevolute(data), -1);
  return constraint.joint2->data->rotation * drawn;
}

Vector3 angularVelocityOf(const Constraint& constraint, Carrier carrier) {
  const GeneralConstraintData& data = generalData(constraint);
  const auto spin = [&](const Primitive& turn) { return data.velocityCoordinates[turn.velocity] * turn.worldAxis; };
  const Vector3& omega1 = constraint.joint1->algebra->bodyTwist.angular;
  const Vector3& omega2 = constraint.joint2->algebra->bodyTwist.angular;
  if (carrier == Carrier::Base) return omega1;
  if (carrier == Carrier::AfterFirstTurn) return omega1 + spin(data.revolute(0));
  if (carrier == Carrier::BeforeLastTurn) return omega2 - spin(lastRevolute(data));
  return omega2;
}

void computeGeneralConstraintPositionParameters(Constraint& constraint, bool /*isMajorTimeStep*/) {
  GeneralConstraintData& data = generalData(constraint);
  if (isIdle(data)) return;

  // The angles place the axes, and the slides are measured along those.
  data.rotational.coordinates(constraint);
  updateAxes(constraint, data.revolutes, PRIMITIVE_REVOLUTE);
  updateAxes(constraint, data.prismatics, PRIMITIVE_PRISMATIC);
  if (!data.tracksCoordinates) return;
  data.translational.coordinates(constraint);
  chainUnitMotions(data.primitives, data.positionCoordinates, data.primitiveAxes);
}

void computeGeneralConstraintVelocityParameters(Constraint& constraint) {
  GeneralConstraintData& data = generalData(constraint);
  if (isIdle(data) || !data.tracksCoordinates) return;
  fitFreeRates(data, relativeMotion(constraint, &JointAlgebra::bodyTwist), data.velocityCoordinates);
  for (int place = 0; place < data.primitives.list.size(); ++place) {
    Primitive& primitive = data.primitives.list[place];
    primitive.worldAxisRate = cross(angularVelocityOf(constraint, data.carriers[place]), primitive.worldAxis);
  }
}

void computeGeneralConstraintAccelerationParameters(Constraint& constraint) {
  GeneralConstraintData& data = generalData(constraint);
  if (isIdle(data) || !data.tracksCoordinates) return;

  // The time derivative of the relative velocity, in which both arms move.
  const Motion<3>& twist1 = constraint.joint1->algebra->bodyTwist;
  const Motion<3>& twist2 = constraint.joint2->algebra->bodyTwist;
  const Vector3& armRate = constraint.locate->r2Rate;
  Motion<3> relative = relativeMotion(constraint, &JointAlgebra::bodyAcceleration);
  relative.linear += cross(twist2.angular, armRate) - cross(twist1.angular, twist2.linear + armRate - twist1.linear);

  // Part of it comes from the swinging of the axes.
  MotionSubspace axisRates;
  chainUnitMotionRates(data.primitives, data.positionCoordinates, data.velocityCoordinates, twist1.angular, axisRates);
  for (int i = 0; i < data.primitives.velocityCount; ++i) relative -= data.velocityCoordinates[i] * axisRates[i];
  fitFreeRates(data, relative, data.accelerationCoordinates);
}

void computeGeneralConstraintTorque(Constraint& constraint) {
  const GeneralConstraintData& data = generalData(constraint);
  if (!data.tracksCoordinates) return;
  ConstraintForces& forces = *constraint.input;
  for (int i = 0; i < data.primitives.velocityCount; ++i) {
    forces.drivingForces[i] = dot(forces.reactionLoad2, data.primitiveAxes[i]);
  }
}

template <int Dim>
void powerGeneralConstraint(Constraint& constraint) {
  // The smallest load that gives each free coordinate its force. The multipliers make up for its other parts.
  const GeneralConstraintData& data = generalData(constraint);
  const IndexList& free = data.lists.freeVelocities;
  VelocityArray weights{};
  for (int f = 0; f < free.size(); ++f) weights[f] = constraint.input->appliedForces[free[f]];
  solveGram(data, weights);
  Load<3> load;
  for (int f = 0; f < free.size(); ++f) load += weights[f] * asLoad(data.primitiveAxes[free[f]]);
  applyActuatorLoad<Dim>(constraint, load);
}

template void powerGeneralConstraint<2>(Constraint&);
template void powerGeneralConstraint<3>(Constraint&);

}  // namespace dynacore
