/*
 * Creates a mechanism's method table and fills the slots that its machine needs.
 * createMechanismMethods picks the dimension once, and installMethods then selects groups of
 * methods by the constraints, the analysis mode, the events, code generation and the solver. A
 * slot that no group fills stays empty, and calling it does nothing and gives a zero result, so
 * callers can run one fixed sequence of steps for different machines. Installing only stores the
 * methods; buildEngineState runs the creators among them afterwards, through the table.
 */
#include "dynacore/dynacore_common/setup/mechanism_methods.h"

#include "dynacore/dynacore_common/elements/constraints/constraints.h"
#include "dynacore/dynacore_common/setup/engine_tree.h"
#include "dynacore/dynacore_common/setup/methods.h"
#include "dynacore/dynacore_common/solver/assembly/assembly.h"
#include "dynacore/dynacore_common/solver/assembly/motion_arrays.h"
#include "dynacore/dynacore_common/solver/assembly/redundancy.h"
#include "dynacore/dynacore_common/solver/assembly/work_record.h"
#include "dynacore/dynacore_common/solver/events/events.h"
#include "dynacore/dynacore_common/solver/kinematics/kinematics.h"
#include "dynacore/dynacore_common/solver/linearization/linearization.h"
#include "dynacore/dynacore_common/solver/linearization/sparsity.h"
#include "dynacore/dynacore_common/solver/ports/ports.h"
#include "dynacore/dynacore_common/solver/ports/states.h"
#include "dynacore/dynacore_common/solver/projection/nonlinear_solver.h"
#include "dynacore/dynacore_common/solver/projection/projections.h"
#include "dynacore/dynacore_common/solver/rows/jacobians.h"
#include "dynacore/dynacore_common/solver/rows/multipliers.h"
#include "dynacore/dynacore_common/solver/rows/rows.h"
#include "dynacore/dynacore_common/solver/tree/articulated_body.h"
#include "dynacore/dynacore_common/solver/tree/sweeps.h"
#include "dynacore/dynacore_common/solver/trimming/trimming.h"

namespace dynacore {
namespace {

// What a machine gets whatever its mode or constraints. Functions given without Dim serve both
// dimensions; the others are bound here to one instance, as the slots' signatures carry no
// dimension.
template <int Dim>
void installCommonMethods(MechanismMethodTable& methods, const MethodInstaller& install) {
  install(methods.createEngineJointMethod, Method::createEngineJoint, createEngineJoint);
  install(methods.createEngineBodyMethod, Method::createEngineBody, createEngineBody);
  install(methods.destroyEngineJointMethod, Method::destroyEngineJoint, destroyEngineJoint);
  install(methods.destroyEngineBodyMethod, Method::destroyEngineBody, destroyEngineBody);
  // The table holds its own destroyer, so this slot must be the last one called.
  install(methods.destroyMechanismMethodsMethod, Method::destroyMechanismMethods, destroyMechanismMethods);

  install(methods.unpackStateMethod, Method::unpackState, unpackState);
  install(methods.updateStateMethod, Method::updateState, updateState);
  install(methods.updateStateDerivativesMethod, Method::updateStateDerivatives, updateStateDerivatives);
  install(methods.kinematicInputsMethod, Method::kinematicInputs, kinematicInputs);
  install(methods.kinematicOutputsMethod, Method::kinematicOutputs, kinematicOutputs);
  install(methods.dynamicInputsMethod, Method::dynamicInputs, dynamicInputs);
  install(methods.dynamicOutputsMethod, Method::dynamicOutputs, dynamicOutputs);

  install(methods.setupMotionArraysMethod, Method::setupMotionArrays, setupMotionArrays);
  install(methods.correctMotionArraysMethod, Method::correctMotionArrays, correctMotionArrays);
  install(methods.assemblyAnalysisMethod, Method::assemblyAnalysis, assemblyAnalysis);
  install(methods.positionSweepMethod, Method::positionSweep, positionSweep<Dim>);
  install(methods.velocitySweepMethod, Method::velocitySweep, velocitySweep<Dim>);
  install(methods.externalMethod, Method::external, external<Dim>);
  // In the plane the slot stays empty, and a call to it passes over without effect.
  if constexpr (Dim == 3) install(methods.scaleQuaternionsMethod, Method::scaleQuaternions, scaleQuaternions);
}

// Installed only when the mechanism has constraints. Without them the creator and destroyer slots
// stay empty, which is why buildEngineState and freeEngineState can call them without a test.
template <int Dim>
void installConstraintMethods(MechanismMethodTable& methods, const MethodInstaller& install) {
  install(methods.createEngineConstraintMethod, Method::createEngineConstraint, createEngineConstraint<Dim>);
  install(methods.destroyEngineConstraintMethod, Method::destroyEngineConstraint, destroyEngineConstraint);

  install(methods.setVelocityConstraintMethod, Method::setVelocityConstraint, setVelocityConstraint<Dim>);
  install(methods.setAccelerationConstraintsMethod, Method::setAccelerationConstraints,
          setAccelerationConstraints<Dim>);
  install(methods.positionErrorMethod, Method::positionError, positionError);
  install(methods.velocityErrorMethod, Method::velocityError, velocityError<Dim>);
  install(methods.constructJacobianMethod, Method::constructJacobian, constructJacobian<Dim>);
  install(methods.velocityJacobianMethod, Method::velocityJacobian, velocityJacobian<Dim>);
  install(methods.transposeJacobianMethod, Method::transposeJacobian, transposeJacobian<Dim>);
  install(methods.operateJacobianMethod, Method::operateJacobian, operateJacobian<Dim>);
  install(methods.operateReducedJacobianTranspMethod, Method::operateReducedJacobianTransp,
          operateReducedJacobianTransp<Dim>);
  install(methods.generateNormalEquationsMethod, Method::generateNormalEquations, generateNormalEquations<Dim>);
  install(methods.reconstructForceMethod, Method::reconstructForce, reconstructForce<Dim>);

  install(methods.redundantMethod, Method::redundant, redundant);
  install(methods.assemblyCheckMethod, Method::assemblyCheck, assemblyCheck);
  install(methods.nonlinearSolverMethod, Method::nonlinearSolver, nonlinearSolver);
  install(methods.projectVelocityMethod, Method::projectVelocity, projectVelocity);
}

// Serves each mode other than kinematics, so a trimming machine gets these as well.
template <int Dim>
void installDynamicsMethods(MechanismMethodTable& methods, const MethodInstaller& install, bool constrained) {
  install(methods.dynamicSweepMethod, Method::dynamicSweep, dynamicSweep<Dim>);
  install(methods.ricattiMethod, Method::ricatti, ricatti<Dim>);
  install(methods.accelerationMethod, Method::acceleration, acceleration<Dim>);
  // Without constraints there are no rows to build a matrix from and no multipliers to solve for,
  // so the tree's own recursion is enough.
  if (!constrained) return;
  install(methods.buildMatrixMethod, Method::buildMatrix, buildMatrix<Dim>);
  install(methods.lagrangeMethod, Method::lagrange, lagrange<Dim>);
}

// Takes the place of the dynamics group, never joins it: a constrained machine in kinematics mode
// has kinematicLagrange, while its buildMatrix and lagrange slots stay empty. The group does not
// depend on constraints being present.
template <int Dim>
void installKinematicsMethods(MechanismMethodTable& methods, const MethodInstaller& install) {
  install(methods.isIllegalKinematicMechanismMethod, Method::isIllegalKinematicMechanism, isIllegalKinematicMechanism);
  install(methods.kinematicAccelerationMethod, Method::kinematicAcceleration, kinematicAcceleration<Dim>);
  install(methods.kinematicLagrangeMethod, Method::kinematicLagrange, kinematicLagrange<Dim>);
}

// None of these depends on the dimension, so the group is no template. Without events the
// updateModeVector slot is empty and returns false, which reads as no mode changed.
void installEventMethods(MechanismMethodTable& methods, const MethodInstaller& install) {
  install(methods.eventInputsMethod, Method::eventInputs, eventInputs);
  install(methods.eventHandlerMethod, Method::eventHandler, eventHandler);
  install(methods.initialConsistencyMethod, Method::initialConsistency, initialConsistency);
  install(methods.updateModeVectorMethod, Method::updateModeVector, updateModeVector);
}

void installLinearizationMethods(MechanismMethodTable& methods, const MethodInstaller& install) {
  install(methods.kinematicIrJcMethod, Method::kinematicIrJc, kinematicIrJc);
  install(methods.dynamicIrJcMethod, Method::dynamicIrJc, dynamicIrJc);
  install(methods.eventIrJcMethod, Method::eventIrJc, eventIrJc);
  install(methods.qvBlock1JacobianMethod, Method::qvBlock1Jacobian, qvBlock1Jacobian);
  install(methods.qvBlock2JacobianMethod, Method::qvBlock2Jacobian, qvBlock2Jacobian);
  install(methods.qvBlock3JacobianMethod, Method::qvBlock3Jacobian, qvBlock3Jacobian);
}

// The conditions are independent, so groups add up. An unconstrained dynamic machine without
// events gets the common and the dynamics methods, but no kinematic data and no acceleration sweep
// or projection. One constraint adds its own group, buildMatrix, lagrange, the kinematic data and
// both acceleration steps.
template <int Dim>
void installMethods(Mechanism& mechanism) {
  MechanismMethodTable& methods = *mechanism.methods;
  const MethodInstaller install(mechanism);
  const MachineData& machine = *mechanism.data;
  // Tested once here: the choice is not revisited, so the count of constraints must be final
  // before the table is made.
  const bool constrained = mechanism.nconstraints > 0;
  const bool kinematics = machine.mode == ANALYSIS_KINEMATICS;

  installCommonMethods<Dim>(methods, install);
  if (constrained) installConstraintMethods<Dim>(methods, install);
  if (kinematics) installKinematicsMethods<Dim>(methods, install);
  if (!kinematics) installDynamicsMethods<Dim>(methods, install, constrained);
  if (machine.haveEvents) installEventMethods(methods, install);
  // Left out when code is generated; the sparsity patterns and Jacobian blocks then have empty
  // slots.
  if (!mechanism.generatingCode) installLinearizationMethods(methods, install);

  // Creator and destroyer go in under one condition, so that what is built is also freed. Events
  // alone do not bring them in.
  if (constrained || kinematics) {
    install(methods.createKinematicDataMethod, Method::createKinematicData, createKinematicData);
    install(methods.destroyKinematicDataMethod, Method::destroyKinematicData, destroyKinematicData);
  }
  // Wider than the condition above: an unconstrained dynamic machine with events needs the sweep
  // although it has no kinematic data.
  if (constrained || kinematics || machine.haveEvents) {
    install(methods.sweepAccelerationMethod, Method::sweepAcceleration, sweepAcceleration<Dim>);
  }
  // Kinematics by itself does not count here: with neither constraints nor events, such a machine
  // gets the sweep but not the projection.
  if (constrained || machine.haveEvents) {
    install(methods.projectAccelerationMethod, Method::projectAcceleration, projectAcceleration<Dim>);
  }
  // In other modes determineTrimWidths is empty and returns a zero TrimWidths, that is, no
  // position and no velocity residuals.
  if (machine.mode == ANALYSIS_TRIMMING) {
    install(methods.determineTrimWidthsMethod, Method::determineTrimWidths, determineTrimWidths);
    install(methods.outputConstraintsMethod, Method::outputConstraints, outputConstraints);
  }
  // Depends on the chosen solver alone, not on the constraints or the mode.
  if (machine.solve == SOLVER_STABILIZING) install(methods.stabiliseMethod, Method::stabilise, stabilise<Dim>);
}

}  // namespace

// The record must exist first, as installMethods writes straight into it. Both branches
// instantiate the same selection, so a condition changed there holds for the plane and for space.
void createMechanismMethods(Mechanism& mechanism) {
  createRecord(mechanism.methods);
  if (isPlanar(mechanism)) {
    installMethods<2>(mechanism);
  } else {
    installMethods<3>(mechanism);
  }
}

// Reached through a slot of the very record it destroys, so a caller must not read the table
// afterwards. The pointer to the link records lies in it too: destroyEngineJoint has to run before
// this, or their block can no longer be found.
void destroyMechanismMethods(Mechanism& mechanism) { destroyRecord(mechanism.methods); }

}  // namespace dynacore
