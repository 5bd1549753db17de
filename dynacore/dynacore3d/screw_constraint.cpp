// A cut screw: the follower turns about an axis of the base, and travels along it by the pitch times the angle.
#include <numbers>

#include "dynacore/dynacore_common/elements/constraints/creators.h"
#include "dynacore/dynacore_common/elements/constraints/cut_joints/cut_joint.h"
#include "dynacore/dynacore_common/elements/primitives/chain.h"
#include "dynacore/dynacore_common/elements/primitives/primitive_methods.h"
#include "dynacore/dynacore_common/numerics/rotations.h"

namespace dynacore {
namespace {

struct ScrewConstraintData : CutJointData {
  Normals normals;
  double turnedAngle = 0;  ///< between the bodies, with its whole turns; the coordinate's value while that is free
  Motion<3> twist;         ///< the follower's relative motion for a unit rate

  const Primitive& turn() const { return primitives.list[0]; }
};

ScrewConstraintData& screwData(const Constraint& constraint) { return dataOf<ScrewConstraintData>(constraint); }
double pitchOf(const Constraint& constraint) { return scalarOf(engineOf<ScrewJointEngine>(constraint).pitch); }

/// How far the follower has moved along the axis from where it is drawn.
Measure<3> travelOf(const Sides<3>& sides, const Primitive& turn) {
  return -along(sides.onBase(turn.axis), sides.separation()) - turn.offset;
}

void measureAngle(Constraint& constraint, bool /*isMajorTimeStep*/) {
  ScrewConstraintData& data = screwData(constraint);
  const Primitive& turn = data.turn();
  const Sides<3> sides(constraint);
  const double pitch = pitchOf(constraint);
  const Vector3 axis = sides.onBase(turn.axis).vector.value;
  data.twist = {axis, pitch * axis};

  // The orientations give the angle but for whole turns. The travel tells those, or else the coordinate does.
  const bool countsByTravel = !data.isHeld(turn) && pitch != 0;
  const double expected = countsByTravel ? travelOf(sides, turn).value() / pitch : data.positionCoordinates[0];
  const double angle = headingAbout(sides, data.normals).angle();
  constexpr double kTurn = 2 * std::numbers::pi;
  data.turnedAngle = angle + kTurn * std::round((expected - angle) / kTurn);
  data.setFreePosition(turn, data.turnedAngle);
}

/// While the screw is free, takes a derivative of its angle from the same derivative of the bodies' motion.
template <Motion<3> JointAlgebra::* BodyMotion, VelocityArray PrimitiveConstraintData::* Coordinates>
void measureRate(Constraint& constraint) {
  ScrewConstraintData& data = screwData(constraint);
  if (data.isHeld(data.turn())) return;
  const Motion<3> relative = constraint.joint2->algebra->*BodyMotion - constraint.joint1->algebra->*BodyMotion;
  (data.*Coordinates)[0] = dot(data.twist.angular, relative.angular);
}

struct Screw {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const ScrewConstraintData& data = screwData(constraint);
    const Primitive& turn = data.turn();
    const Sides<3> sides(constraint);
    const double scale = engineOf<ScrewJointEngine>(constraint).scale;

    // The follower's point stays on the axis, and moves along it as the angle grows by axis · (ω2 - ω1).
    const Rated<Vector3> axis = sides.onBase(turn.axis).vector;
    const Measure<3> angle{{data.turnedAngle}, byTurning<3>(-axis, -axis)};
    rows.lengths(offsetsAcross(sides, data.normals), scale);
    rows.length(pitchOf(constraint) * angle - travelOf(sides, turn), scale);

    rows.angles(misalignment(sides, data.normals, turn.axis));
    if (beginOwnRow(rows, data.drivingInfo[0])) {
      writeHeldAngle(rows, data.drivingInfo[0], data.coordinate<3>(turn), headingAbout(sides, data.normals));
    }
  }
};

void computeTorque(Constraint& constraint) {
  constraint.input->drivingForces[0] = dot(constraint.input->reactionLoad2, screwData(constraint).twist);
}

/// Applies the smallest load that gives the coordinate its force.
void applyForce(Constraint& constraint) {
  const Motion<3>& twist = screwData(constraint).twist;
  const Load<3> direction{twist.angular, twist.linear};
  applyActuatorLoad<3>(constraint, constraint.input->appliedForces[0] / dot(direction, twist) * direction);
}

constexpr PrimitiveMethodNames kPrimitiveMethodNames{
    .kinematicInputs = Method::screwConstraintKinematicInputs,
    .kinematicOutputs = Method::screwConstraintKinematicOutputs,
    .dynamicInputs = Method::screwConstraintDynamicInputs,
    .dynamicOutputs = Method::screwConstraintDynamicOutputs,
    .eventInputs = Method::screwConstraintEventInputs,
    .linkedEventInputs = Method::screwConstraintEventInputs,
    .zeroCrossingFunction = Method::screwConstraintZeroCrossingFunction,
    .updateModeVector = Method::updateScrewConstraintModeVector,
    .unlockAxes = Method::unlockScrewConstraintAxes,
    .setupInitialState = Method::setupScrewConstraintInitialState,
    .haveMotionDrivers = Method::haveScrewConstraintMotionDrivers,
    .icActuated = Method::screwConstraintIcActuated};

void installMethods(Constraint& constraint, const MethodInstaller& install) {
  using enum Method;
  ConstraintMethodTable& methods = *constraint.methods;
  install(methods.positionParameters, twistAngleParameters, measureAngle);
  install(methods.velocityParameters, twistAngularVelocityParameters,
          measureRate<&JointAlgebra::bodyTwist, &PrimitiveConstraintData::velocityCoordinates>);
  install(methods.accelerationParameters, twistAngularAccelerationParameters,
          measureRate<&JointAlgebra::bodyAcceleration, &PrimitiveConstraintData::accelerationCoordinates>);
  installEquations<Screw>(methods, install,
                          {testScrewEquations, screwConstraintPositionEquations, screwConstraintVelocityEquations,
                           screwConstraintAccelerationEquations});
  install(methods.updateDrivingInfo, updateScrewConstraintDrivingInfo, updateDrivingInfo);
  install(methods.toggleIcEquations, toggleScrewConstraintIcEquations, toggleIcEquations<ScrewJointEngine>);

  installPrimitiveMethods(constraint, install, kPrimitiveMethodNames);
  install(methods.eventTest, screwConstraintEventTest, hasStiction);
  install(methods.computeTorque, computeScrewConstraintTorque, computeTorque);
  if (methods.dynamicInputs) install(methods.power, powerScrewConstraint, applyForce);
}

}  // namespace

void createScrewEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  const ScrewJointEngine& engine = engineOf<ScrewJointEngine>(constraint);
  const Primitives screw = describePrimitives(engine, mechanism);
  auto& data = createConstraintData<ScrewConstraintData>(constraint, mechanism, screw.any(ownsRow) ? 6 : 5);
  data.primitives = screw;
  data.normals = axisNormals(data.turn().axis);
  setScrewOffset(data.primitives, -drawnSeparation<3>(constraint), constraint.blockName);
  applyInitialConditions(PrimitiveElement(constraint), engine.icposition, engine.icvelocity);
  updateDrivingInfo(constraint);
  installMethods(constraint, MethodInstaller(mechanism));
}

}  // namespace dynacore
