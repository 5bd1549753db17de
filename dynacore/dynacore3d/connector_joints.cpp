/*
 * Builds massless connectors as joints of the tree: a chain of hinges and balls with a rigid link
 * inserted before the last primitive. A creator checks the drawn geometry, builds the chain,
 * stores the link and installs the methods; connectors with a ball then also set up its
 * quaternion. The three connectors share one position and one velocity method and differ in their
 * chains and method names. The position method must run before the velocity method, which reads
 * the translation and motion subspace it leaves behind.
 */
#include "dynacore/dynacore3d/connector_joints.h"

#include <initializer_list>

#include "dynacore/dynacore3d/connector_checks.h"
#include "dynacore/dynacore_common/elements/joints/joint_chain.h"
#include "dynacore/dynacore_common/elements/joints/joint_coordinates.h"
#include "dynacore/dynacore_common/elements/joints/joint_states.h"
#include "dynacore/dynacore_common/elements/primitives/chain.h"
#include "dynacore/dynacore_common/elements/reaction_outputs.h"

namespace dynacore {
namespace {

/// The link lies before the last primitive.
struct ConnectorJointData : GeneralJointData {
  // Expressed in the predecessor's axes for the pose in which the primitives ahead of it have not
  // turned.
  Vector3 link;  ///< as drawn

  // Index of the last primitive, and so also the number of primitives ahead of the link.
  int lastPlace() const { return primitives.list.size() - 1; }
  /// How many of the velocity coordinates swing the link.
  int swingCount() const { return primitives.list[lastPlace()].velocity; }
};

void computeConnectorPositionParameters(Joint& joint) {
  auto& connector = dataOf<ConnectorJointData>(joint);
  JointKinematics& data = *joint.data;
  Matrix3 rotation = joint.pred->data->rotation;
  for (int i = 0; i <= connector.lastPlace(); ++i) {
    // The link turns with the primitives ahead of it but not with the last one, so the translation
    // is taken just before that last rotation is applied. One step later, the body's own turning
    // at its end would wrongly swing the link.
    if (i == connector.lastPlace()) data.translation = rotation * connector.link;
    rotation = rotationAfter<3>(joint, connector.primitives.list[i], rotation);
  }
  data.rotation = rotation;

  MotionSubspace& motions = joint.algebra->motionSubspace;
  chainUnitMotions(connector.primitives, data.positions, motions);
  // Coordinates ahead of the link turn about its far end, so their motions depend on the
  // translation too. The last primitive turns the body about its own end and keeps its motion as
  // the chain gave it. The count is 1 for two hinges, 2 for spherical-spherical and 3 when a ball
  // comes first.
  for (int i = 0; i < connector.swingCount(); ++i) motions[i] = turnMotion(motions[i].angular, data.translation);
}

void computeConnectorVelocityParameters(Joint& joint) {
  const auto& connector = dataOf<ConnectorJointData>(joint);
  const JointKinematics& data = *joint.data;
  const ChainSpin spin = spinChain(joint);
  // The link turns rigidly with whatever precedes the last primitive. A spin of (0, 0, 2) and a
  // translation of (0.5, 0, 0) give a rate of (0, 1, 0).
  const Vector3 linkRate = cross(spin.before[connector.lastPlace()], data.translation);

  MotionSubspace& rates = joint.algebra->motionSubspaceRate;
  chainUnitMotionRates(connector.primitives, data.positions, data.velocities, spin.beforeSpherical, rates);
  for (int i = 0; i < connector.swingCount(); ++i) {
    // A product rule: the motion changes both because its axis turns and because the link does, so
    // both rates are passed. `rates[i]` still holds the chain's plain rate when it is read here,
    // and is then replaced.
    rates[i] = turnMotionRate(joint.algebra->motionSubspace[i].angular, rates[i].angular, data.translation, linkRate);
  }
}

// The names under which one connector's methods are installed. The functions behind the position
// and velocity names are the same for all three connectors.
struct ConnectorMethodNames {
  Method positionParameters;
  Method velocityParameters;
  Method dynamicOutputs;
  StateMethodNames states;
  CoordinateMethodNames coordinates;
};

using enum Method;

constexpr ConnectorMethodNames kRevoluteRevoluteNames{
    computeRevoluteRevoluteJointPositionParameters,
    computeRevoluteRevoluteJointVelocityParameters,
    revoluteRevoluteJointDynamicOutputs,
    {extractRevoluteRevoluteJointPositionState, extractRevoluteRevoluteJointVelocityState,
     putRevoluteRevoluteJointPositionState, putRevoluteRevoluteJointVelocityState,
     putRevoluteRevoluteJointPositionDerivatives, putRevoluteRevoluteJointVelocityDerivatives},
    {loadRevoluteRevoluteJointArray, setupRevoluteRevoluteJointMotionArrays}};

constexpr ConnectorMethodNames kRevoluteSphericalNames{
    computeRevoluteSphericalJointPositionParameters,
    computeRevoluteSphericalJointVelocityParameters,
    revoluteSphericalJointDynamicOutputs,
    {extractRevoluteSphericalJointPositionState, extractRevoluteSphericalJointVelocityState,
     putRevoluteSphericalJointPositionState, putRevoluteSphericalJointVelocityState,
     putRevoluteSphericalJointPositionDerivatives, putRevoluteSphericalJointVelocityDerivatives},
    {loadRevoluteSphericalJointArray, setupRevoluteSphericalJointMotionArrays}};
constexpr QuaternionMethodNames kRevoluteSphericalQuaternionNames{normaliseRevoluteSphericalJointQuaternion,
                                                                  computeRevoluteSphericalJointQuaternionError,
                                                                  addRevoluteSphericalJointQuaternionEquations};

constexpr ConnectorMethodNames kSphericalSphericalNames{
    computeSphericalSphericalJointPositionParameters,
    computeSphericalSphericalJointVelocityParameters,
    sphericalSphericalJointDynamicOutputs,
    {extractSphericalSphericalJointPositionState, extractSphericalSphericalJointVelocityState,
     putSphericalSphericalJointPositionState, putSphericalSphericalJointVelocityState,
     putSphericalSphericalJointPositionDerivatives, putSphericalSphericalJointVelocityDerivatives},
    {loadSphericalSphericalJointArray, setupSphericalSphericalJointMotionArrays}};
constexpr QuaternionMethodNames kSphericalSphericalQuaternionNames{normaliseSphericalSphericalJointQuaternion,
                                                                   computeSphericalSphericalJointQuaternionError,
                                                                   addSphericalSphericalJointQuaternionEquations};

constexpr Primitive kBall{.kind = PRIMITIVE_SPHERICAL};
Primitive hinge(const Vector3& axis) { return {.kind = PRIMITIVE_REVOLUTE, .axis = axis}; }

/// Builds the record of a connector whose geometry has been checked, and fills its method record.
template <class Engine>
void createConnector(Joint& joint, Mechanism& mechanism, std::initializer_list<Primitive> chain,
                     const ConnectorMethodNames& names) {
  Primitives primitives;
  for (const Primitive& primitive : chain) primitives.append(primitive);
  // `rel_0` is the drawn link, and the chain must be listed from the predecessor outwards, because
  // the link is always placed before its last entry.
  createJointData<ConnectorJointData>(joint, primitives).link = vectorOf(joint.rel_0);

  const MethodInstaller install(mechanism);
  JointMethodTable& methods = *joint.methods;
  install(methods.positionParameters, names.positionParameters, computeConnectorPositionParameters);
  install(methods.velocityParameters, names.velocityParameters, computeConnectorVelocityParameters);
  installStateMethods(joint, install, names.states);
  installCoordinateMethods(joint, install, names.coordinates);
  // Without a sensor there are no forces to report, so no output method is installed.
  if (engineOf<Engine>(joint).sensor != nullptr) {
    install(methods.dynamicOutputs, names.dynamicOutputs, outputConstraintForces<3, Engine, Joint>);
  }
}

// Called after `createConnector`, which has built the joint's record and its chain by then.
template <class Engine>
void createSphericalEnd(Joint& joint, Mechanism& mechanism, const QuaternionMethodNames& names) {
  const Matrix3 inboard = matrixOf(engineOf<Engine>(joint).inboardT);
  const Matrix3 outboard = matrixOf(engineOf<Engine>(joint).outboardT);
  // The outboard frame as seen from the inboard one. Two equal frames give the identity, that is,
  // no initial rotation.
  const Quaternion drawn = transformToQuaternion(transposed(inboard) * outboard);
  startQuaternion(joint, inboard, outboard, PrimitiveElement(joint).oriented(drawn));
  installQuaternionMethods(joint, MethodInstaller(mechanism), names);
}

/// The joint's compiled record, once its geometry has passed the checks.
template <class Engine>
const Engine& checkedEngine(const Joint& joint, const Mechanism& mechanism) {
  checkConnector(engineOf<Engine>(joint), vectorOf(joint.rel_0), *mechanism.data, joint.blockName);
  return engineOf<Engine>(joint);
}

}  // namespace

void createEngineRevoluteRevoluteJoint(Joint& joint, Mechanism& mechanism) {
  using Engine = RevoluteRevoluteJointEngine;
  // The check runs as part of this line, so bad geometry throws before any joint data are created.
  const AxisRead& axes = *checkedEngine<Engine>(joint, mechanism).axis;
  createConnector<Engine>(joint, mechanism, {hinge(vectorOf(axes.subaxis[0])), hinge(vectorOf(axes.subaxis[1]))},
                          kRevoluteRevoluteNames);
}

void createEngineRevoluteSphericalJoint(Joint& joint, Mechanism& mechanism) {
  using Engine = RevoluteSphericalJointEngine;
  const auto& engine = checkedEngine<Engine>(joint, mechanism);
  const Primitive revolute = hinge(vectorOf(engine.axis->subaxis[0]));
  // `flip` tells which end comes first. Unflipped, the hinge swings the link and the ball turns
  // the body at its end; flipped, the ball's three coordinates swing the link and the hinge
  // follows it.
  createConnector<Engine>(joint, mechanism, {engine.flip ? kBall : revolute, engine.flip ? revolute : kBall},
                          kRevoluteSphericalNames);
  createSphericalEnd<Engine>(joint, mechanism, kRevoluteSphericalQuaternionNames);
}

void createEngineSphericalSphericalJoint(Joint& joint, Mechanism& mechanism) {
  using Engine = SphericalSphericalJointEngine;
  // Called for its check alone. It also guarantees that the link below is not zero and can be
  // normalised.
  checkedEngine<Engine>(joint, mechanism);
  // Spinning the link about its own line moves neither end, so a ball at the first end would add a
  // freedom without effect. Two hinges across the link replace it. With the ball that makes five
  // velocity coordinates, which agrees with the single length row of the loop-closing form.
  const auto [first, second] = axisNormals(normalised(vectorOf(joint.rel_0)));
  createConnector<Engine>(joint, mechanism, {hinge(first), hinge(second), kBall}, kSphericalSphericalNames);
  createSphericalEnd<Engine>(joint, mechanism, kSphericalSphericalQuaternionNames);
}

}  // namespace dynacore
