/*
 * Sets up a tree joint from its list of primitives and computes its rotation, translation and
 * motion subspace. Set-up first builds the joint's record and starting positions, then installs
 * methods chosen by what that record holds: a short routine for a single primitive, or a walk
 * along the chain for several. At run time the position routine places the axes in the world, and
 * the velocity routine differentiates those stored axes, so it needs the position results of the
 * same pose. Both start from the inboard body, whose rotation and angular velocity must already be
 * up to date.
 */
#include "dynacore/dynacore_common/elements/joints/general_joint.h"

#include "dynacore/dynacore_common/elements/joints/joint_chain.h"
#include "dynacore/dynacore_common/elements/joints/joint_coordinates.h"
#include "dynacore/dynacore_common/elements/joints/joint_states.h"
#include "dynacore/dynacore_common/elements/primitives/chain.h"
#include "dynacore/dynacore_common/elements/primitives/primitive_methods.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

// ---- Joints of one primitive. They write only what changes: all else is zero from the start. ----

Primitive& onlyPrimitive(const Joint& joint) { return dataOf<GeneralJointData>(joint).primitives.list[0]; }
const Matrix3& inboardRotation(const Joint& joint) { return joint.pred->data->rotation; }
const Vector3& inboardOmega(const Joint& joint) { return joint.pred->algebra->bodyTwist.angular; }

void computeWeldJointPositionParameters(Joint& joint) { joint.data->rotation = inboardRotation(joint); }

// A weld has no motion subspace whose rate could change, but the slot still gets a function.
void computeWeldJointVelocityParameters(Joint& /*joint*/) {}

// In space the axis is carried into the world by the inboard rotation. In the plane it is the
// normal, which that rotation leaves alone, so it is used as it stands.
template <int Dim>
[[gnu::flatten]] void computeRevoluteJointPositionParameters(Joint& joint) {
  const Vector3& axis = onlyPrimitive(joint).axis;
  joint.data->rotation = turned<Dim>(inboardRotation(joint), axis, joint.data->positions[0]);
  joint.algebra->motionSubspace[0].angular = Dim == 3 ? inboardRotation(joint) * axis : axis;
}

template <int Dim>
void computeRevoluteJointVelocityParameters([[maybe_unused]] Joint& joint) {
  // The normal of the plane does not turn.
  if constexpr (Dim == 3) {
    JointAlgebra& algebra = *joint.algebra;
    // The axis is fixed in the inboard body, so its rate is that body's angular velocity crossed
    // with it. The world axis is read back from the subspace that the position routine filled.
    algebra.motionSubspaceRate[0].angular = cross(inboardOmega(joint), algebra.motionSubspace[0].angular);
  }
}

template <int Dim>
void computePrismaticJointPositionParameters(Joint& joint) {
  const Primitive& slide = onlyPrimitive(joint);
  const Vector3 axis = rotate<Dim>(inboardRotation(joint), slide.axis);
  joint.data->rotation = inboardRotation(joint);
  // The offset is the slide's share of the drawn geometry, so a coordinate of zero need not mean
  // zero translation: an offset of 0.2 and a position of 0.1 move the joint 0.3 along the world
  // axis.
  joint.data->translation = (slide.offset + joint.data->positions[0]) * axis;
  joint.algebra->motionSubspace[0].linear = axis;
}

template <int Dim>
void computePrismaticJointVelocityParameters(Joint& joint) {
  JointAlgebra& algebra = *joint.algebra;
  // The product is formed in the joint's own dimension and then embedded, so the planar version
  // skips the components that stay zero.
  algebra.motionSubspaceRate[0].linear =
      embed(cross(angularInDim<Dim>(inboardOmega(joint)), inDim<Dim>(algebra.motionSubspace[0].linear)));
}

void computeSphericalJointPositionParameters(Joint& joint) {
  // Must come before the axes are read: `rotationAfter` also stores the world rotation of the
  // inboard frame in `primitives.inboardRotation`, and the next line takes its columns as the
  // three unit motions.
  joint.data->rotation = rotationAfter<3>(joint, onlyPrimitive(joint), inboardRotation(joint));
  const Matrix3& axes = dataOf<GeneralJointData>(joint).primitives.inboardRotation;
  for (int i = 0; i < 3; ++i) joint.algebra->motionSubspace[i].angular = axes.columns[i];
}

void computeSphericalJointVelocityParameters(Joint& joint) {
  JointAlgebra& algebra = *joint.algebra;
  // The three axes belong to the inboard frame and not to the turning body, so they all turn with
  // the inboard angular velocity, whatever the joint's own rates are.
  for (int i = 0; i < 3; ++i) {
    algebra.motionSubspaceRate[i].angular = cross(inboardOmega(joint), algebra.motionSubspace[i].angular);
  }
}

// ---- Joints of several ----

template <int Dim>
[[gnu::flatten]] void computeCompoundJointPositionParameters(Joint& joint) {
  Primitives& primitives = dataOf<GeneralJointData>(joint).primitives;
  Matrix3 rotation = inboardRotation(joint);
  // Goes from the inboard body outwards, each primitive starting from the rotation left by the one
  // before. The loop also sets each non-spherical primitive's `worldAxis`, so it has to finish
  // before the chain's unit motions are formed. List order matters, since finite rotations do not
  // commute.
  for (Primitive& primitive : primitives.list) rotation = rotationAfter<Dim>(joint, primitive, rotation);
  joint.data->rotation = rotation;

  checkAxesNotAligned(primitives, PRIMITIVE_PRISMATIC, joint.blockName);
  checkAxesNotAligned(primitives, PRIMITIVE_REVOLUTE, joint.blockName);
  joint.data->translation = chainUnitMotions(primitives, joint.data->positions, joint.algebra->motionSubspace);
}

void computeCompoundJointVelocityParameters(Joint& joint) {
  // Has to run first: besides returning the angular velocities it sets each primitive's
  // `worldAxisRate`, from the world axes left by the position routine.
  const ChainSpin spin = spinChain(joint);
  chainUnitMotionRates(dataOf<GeneralJointData>(joint).primitives, joint.data->positions, joint.data->velocities,
                       spin.beforeSpherical, joint.algebra->motionSubspaceRate);
}

// ---- Set-up ----

void initGeneralJoint(Joint& joint, const Mechanism& mechanism) {
  const auto& engine = engineOf<GeneralJointEngine>(joint);
  // Creates the record that `dataOf` and `onlyPrimitive` read, so nothing that touches the
  // primitives can come earlier.
  Primitives& primitives = createJointData<GeneralJointData>(joint, describePrimitives(engine, mechanism)).primitives;

  if (primitives.any(&Primitive::isSpherical)) {
    const Matrix3 inboard = matrixOf(engine.inboardT);
    const Matrix3 outboard = matrixOf(engine.outboardT);
    const Matrix3 relative = transposed(inboard) * outboard;
    // The drawn relative rotation is transposed for a reversed joint, so that the offset is in the
    // block's direction and not the tree's. Frames that coincide give the identity quaternion
    // either way.
    startQuaternion(joint, inboard, outboard,
                    transformToQuaternion(joint.isReversed ? transposed(relative) : relative));
  }
  // Comes after `startQuaternion`, which writes the drawn orientation into the joint's positions
  // and would otherwise overwrite an initial condition placed there.
  applyInitialConditions(PrimitiveElement(joint), engine.icposition, engine.icvelocity);
  setPrismaticOffsets(primitives, vectorOf(joint.rel_0), joint.blockName);
}

template <int Dim>
void installParameterMethods(Joint& joint, const MethodInstaller& install) {
  auto& position = joint.methods->positionParameters;
  auto& velocity = joint.methods->velocityParameters;
  // The list must hold at least one primitive, as the switch below reads its first entry. A rigid
  // joint meets this with a weld primitive, while a revolute followed by a prismatic takes the
  // compound path.
  if (dataOf<GeneralJointData>(joint).primitives.list.size() > 1) {
    install(position, Method::computeCompoundJointPositionParameters, computeCompoundJointPositionParameters<Dim>);
    install(velocity, Method::computeCompoundJointVelocityParameters, computeCompoundJointVelocityParameters);
    return;
  }
  switch (onlyPrimitive(joint).kind) {
    case PRIMITIVE_WELD:
      install(position, Method::computeWeldJointPositionParameters, computeWeldJointPositionParameters);
      install(velocity, Method::computeWeldJointVelocityParameters, computeWeldJointVelocityParameters);
      break;
    case PRIMITIVE_REVOLUTE:
      install(position, Method::computeRevoluteJointPositionParameters, computeRevoluteJointPositionParameters<Dim>);
      install(velocity, Method::computeRevoluteJointVelocityParameters, computeRevoluteJointVelocityParameters<Dim>);
      break;
    case PRIMITIVE_PRISMATIC:
      install(position, Method::computePrismaticJointPositionParameters, computePrismaticJointPositionParameters<Dim>);
      install(velocity, Method::computePrismaticJointVelocityParameters, computePrismaticJointVelocityParameters<Dim>);
      break;
    case PRIMITIVE_SPHERICAL:
      install(position, Method::computeSphericalJointPositionParameters, computeSphericalJointPositionParameters);
      install(velocity, Method::computeSphericalJointVelocityParameters, computeSphericalJointVelocityParameters);
      break;
    default: engineUnreachable();
  }
}

template <int Dim>
void setGeneralJointMethods(Joint& joint, const MethodInstaller& install) {
  using enum Method;
  installParameterMethods<Dim>(joint, install);
  installStateMethods(
      joint, install,
      {extractGeneralJointPositionState, extractGeneralJointVelocityState, putGeneralJointPositionState,
       putGeneralJointVelocityState, putGeneralJointPositionDerivatives, putGeneralJointVelocityDerivatives});
  installCoordinateMethods(joint, install,
                           {loadGeneralJointArray, setupGeneralJointMotionArrays, correctGeneralJointMotionArrays,
                            updateGeneralJointMotionArrays, releaseGeneralJointMotionDrivers});
  installPrimitiveMethods(
      joint, install,
      {generalJointKinematicInputs, generalJointKinematicOutputs, generalJointDynamicInputs, generalJointDynamicOutputs,
       generalJointEventInputs, generalJointLinked, generalJointZeroCrossingFunction, updateGeneralJointModeVector,
       unlockGeneralJointAxes, setupGeneralJointInitialState, haveGeneralJointMotionDrivers, generalJointIcActuated});
  // A planar joint has no quaternion, so these slots are left alone for it.
  if constexpr (Dim == 3) {
    installQuaternionMethods(
        joint, install,
        {normaliseGeneralJointQuaternion, computeGeneralJointQuaternionError, addGeneralJointQuaternionEquations});
  }
}

}  // namespace

template <int Dim>
void createEngineGeneralJoint(Joint& joint, Mechanism& mechanism) {
  // The record has to exist before methods are installed, because the choice among them depends on
  // the primitive list and on whether a quaternion was started.
  initGeneralJoint(joint, mechanism);
  setGeneralJointMethods<Dim>(joint, MethodInstaller(mechanism));
}

template void createEngineGeneralJoint<2>(Joint&, Mechanism&);
template void createEngineGeneralJoint<3>(Joint&, Mechanism&);

}  // namespace dynacore
