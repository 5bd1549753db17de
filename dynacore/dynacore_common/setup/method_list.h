// Every method of the engine by name, with the dimensions that it has. The identifiers, the two dimensions' tables
// and the texts of the code-generation record all follow from this list; its order does not matter.
//
//   Shared    one implementation for both dimensions      Planar    in the plane only
//   Paired    one for each                                Spatial   in space only
#pragma once

// clang-format off
#define DYNACORE_METHODS(X) \
  /* Set-up and tear-down */ \
  X(Shared, createEngineBody) \
  X(Shared, createEngineJoint) \
  X(Paired, createEngineConstraint) \
  X(Shared, createKinematicData) \
  X(Shared, destroyEngineBody) \
  X(Shared, destroyEngineJoint) \
  X(Shared, destroyEngineConstraint) \
  X(Shared, destroyKinematicData) \
  X(Shared, destroyMechanismMethods) \
  /* The solver */ \
  X(Paired, acceleration) \
  X(Shared, assemblyAnalysis) \
  X(Shared, assemblyCheck) \
  X(Paired, buildMatrix) \
  X(Paired, constructJacobian) \
  X(Shared, correctMotionArrays) \
  X(Shared, determineTrimWidths) \
  X(Shared, dynamicInputs) \
  X(Shared, dynamicIrJc) \
  X(Shared, dynamicOutputs) \
  X(Paired, dynamicSweep) \
  X(Shared, eventHandler) \
  X(Shared, eventInputs) \
  X(Shared, eventIrJc) \
  X(Paired, external) \
  X(Paired, generateNormalEquations) \
  X(Shared, initialConsistency) \
  X(Shared, isIllegalKinematicMechanism) \
  X(Paired, kinematicAcceleration) \
  X(Shared, kinematicInputs) \
  X(Shared, kinematicIrJc) \
  X(Paired, kinematicLagrange) \
  X(Shared, kinematicOutputs) \
  X(Paired, lagrange) \
  X(Shared, nonlinearSolver) \
  X(Paired, operateJacobian) \
  X(Paired, operateReducedJacobianTransp) \
  X(Shared, outputConstraints) \
  X(Shared, positionError) \
  X(Paired, positionSweep) \
  X(Paired, projectAcceleration) \
  X(Shared, projectVelocity) \
  X(Shared, qvBlock1Jacobian) \
  X(Shared, qvBlock2Jacobian) \
  X(Shared, qvBlock3Jacobian) \
  X(Paired, reconstructForce) \
  X(Shared, redundant) \
  X(Paired, ricatti) \
  X(Spatial, scaleQuaternions) \
  X(Paired, setAccelerationConstraints) \
  X(Shared, setupMotionArrays) \
  X(Paired, setVelocityConstraint) \
  X(Paired, stabilise) \
  X(Paired, sweepAcceleration) \
  X(Paired, transposeJacobian) \
  X(Shared, unpackState) \
  X(Shared, updateModeVector) \
  X(Shared, updateState) \
  X(Shared, updateStateDerivatives) \
  X(Paired, velocityError) \
  X(Paired, velocityJacobian) \
  X(Paired, velocitySweep) \
  /* Projection into the plane */ \
  X(Planar, xyTransformBody) \
  /* Bodies and tree joints */ \
  X(Paired, bodyDynamicInputs) \
  X(Paired, bodyDynamicOutputs) \
  /* Constraints */ \
  X(Paired, createGeneralEngineConstraint)
// clang-format on
