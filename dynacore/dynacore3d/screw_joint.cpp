/*
 * Models a helical motion with a single coordinate, the angle, from which the travel along the
 * same axis follows. Creation fills in the pitch and the offset, and the position method reads
 * both from the joint's data. That method leaves the axis in the motion subspace, where the
 * velocity method picks it up, so positions must be computed before velocities.
 */
#include "dynacore/dynacore3d/screw_joint.h"

#include "dynacore/dynacore_common/elements/joints/joint_chain.h"
#include "dynacore/dynacore_common/elements/joints/joint_coordinates.h"
#include "dynacore/dynacore_common/elements/joints/joint_states.h"
#include "dynacore/dynacore_common/elements/primitives/chain.h"
#include "dynacore/dynacore_common/elements/primitives/primitive_methods.h"

namespace dynacore {
namespace {

struct ScrewJointData : PrimitiveJointData {
  double pitch = 0;  ///< travel per radian
};

void computeScrewJointPositionParameters(Joint& joint) {
  const auto& screw = dataOf<ScrewJointData>(joint);
  const Primitive& turn = screw.primitives.list[0];
  const Matrix3& inboard = joint.pred->data->rotation;
  const double angle = joint.data->positions[0];
  const Vector3 axis = inboard * turn.axis;

  joint.data->rotation = turned<3>(inboard, turn.axis, angle);
  // The offset is the travel at angle zero. With offset 0.1, pitch 0.02 and angle 3, the follower
  // sits 0.1 + 0.06 = 0.16 along the axis.
  joint.data->translation = (turn.offset + screw.pitch * angle) * axis;
  // A unit rate of the angle turns about the axis and slides along it by the pitch.
  joint.algebra->motionSubspace[0] = {axis, screw.pitch * axis};
}

void computeScrewJointVelocityParameters(Joint& joint) {
  // The axis is fixed in the predecessor, so it changes only by that body's rotation, as ω × axis.
  // The pitch is constant and adds no term of its own.
  const Vector3 axisRate = cross(joint.pred->algebra->bodyTwist.angular, joint.algebra->motionSubspace[0].angular);
  joint.algebra->motionSubspaceRate[0] = {axisRate, dataOf<ScrewJointData>(joint).pitch * axisRate};
}

void setScrewJointMethods(Joint& joint, const MethodInstaller& install) {
  install(joint.methods->positionParameters, Method::computeScrewJointPositionParameters,
          computeScrewJointPositionParameters);
  install(joint.methods->velocityParameters, Method::computeScrewJointVelocityParameters,
          computeScrewJointVelocityParameters);
  installStateMethods(joint, install,
                      {Method::extractScrewJointPositionState, Method::extractScrewJointVelocityState,
                       Method::putScrewJointPositionState, Method::putScrewJointVelocityState,
                       Method::putScrewJointPositionDerivatives, Method::putScrewJointVelocityDerivatives});
  installCoordinateMethods(
      joint, install,
      {Method::loadScrewJointArray, Method::setupScrewJointMotionArrays, Method::correctScrewJointMotionArrays,
       Method::updateScrewJointMotionArrays, Method::releaseScrewJointMotionDrivers});
  // The names are matched by position. The event inputs fill two places in a row, the plain and
  // the linked ones, with the same method.
  installPrimitiveMethods(
      joint, install,
      {Method::screwJointKinematicInputs, Method::screwJointKinematicOutputs, Method::screwJointDynamicInputs,
       Method::screwJointDynamicOutputs, Method::screwJointEventInputs, Method::screwJointEventInputs,
       Method::screwJointZeroCrossingFunction, Method::updateScrewJointModeVector, Method::unlockScrewJointAxes,
       Method::setupScrewJointInitialState, Method::haveScrewJointMotionDrivers, Method::screwJointIcActuated});
}

}  // namespace

void createEngineScrewJoint(Joint& joint, Mechanism& mechanism) {
  const auto& engine = engineOf<ScrewJointEngine>(joint);
  auto& screw = createJointData<ScrewJointData>(joint, describePrimitives(engine, mechanism));
  screw.pitch = scalarOf(engine.pitch);
  // Changes the primitives held in the joint's data, as the position method takes its offset from
  // there.
  setScrewOffset(screw.primitives, vectorOf(joint.rel_0), joint.blockName);
  applyInitialConditions(PrimitiveElement(joint), engine.icposition, engine.icvelocity);
  setScrewJointMethods(joint, MethodInstaller(mechanism));
}

}  // namespace dynacore
