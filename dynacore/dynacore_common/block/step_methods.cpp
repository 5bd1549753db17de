// The sequences of mechanism methods behind each step of a run. The engine blocks and generated code both call them.
#include "dynacore/dynacore_common/block/step_methods.h"

#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/records/method_tables.h"
#include "dynacore/dynacore_common/solver/assembly/redundancy.h"
#include "dynacore/dynacore_common/solver/ports/body_poses.h"
#include "dynacore/dynacore_common/solver/projection/projections.h"

namespace dynacore {
namespace {

using InputPort = const double* const*;

/// Runs one step and returns whether it failed. Without engine state there is nothing to step.
template <class Step>
bool runStep(const Mechanism* mechanism, Step step) {
  // The step is not run here. The result is true only if an error is pending, so a machine whose
  // set-up failed goes on failing instead of seeming to succeed.
  if (mechanism->methods == nullptr) return mechanism->engineError != nullptr && mechanism->engineError->pending;
  return fails(step);
}

/// An input port counted from the last one, which is 1.
InputPort inputFromEnd(const BlockStepInputs& in, int place) { return in.inputs[in.numInputPorts - place]; }

/// The scalar ports that chain the three blocks only fix the order in which the host calls them.
void passLink(InputPort link, BlockStepOutputs& out) { *out.outputs[out.numOutputPorts - 1] = *link[0]; }

void readGravity(Mechanism& mechanism, const BlockStepInputs& in) {
  // Gravity is the last input of both blocks that have it. In a planar machine its three
  // components are turned from the model's axes into the engine's before they are stored.
  Vector3 gravity = InputCursor{inputFromEnd(in, 1)}.read<3>();
  if (isPlanar(mechanism)) gravity = matrixOf(mechanism.transform2D) * gravity;
  gravity.copyTo(mechanism.data->gravity->real);
}

void readMotionAndState(Mechanism& mechanism, const BlockStepInputs& in, bool keepInitialValues) {
  // Without motion inputs, port 0 is some other port and must not be read as motion.
  if (mechanism.data->numBlock1Inputs > 0) mechanism.methods->kinematicInputsMethod(mechanism, in.inputs[0]);
  mechanism.methods->unpackStateMethod(mechanism, keepInitialValues);
}

// ---- The kinematic block ----

void assemble(Mechanism& mechanism, bool initial) {
  // Assembly may move the joints, so the state is written back afterwards. Otherwise the host
  // would go on from values that no longer match the bodies.
  mechanism.methods->assemblyAnalysisMethod(mechanism, initial);
  mechanism.methods->updateStateMethod(mechanism, mechanism.state);
}

/// Brings the positions and velocities of all bodies up to date with the inputs and the state.
void poseMechanism(Mechanism& mechanism, BlockStepInputs& in, bool majorTimeStep) {
  // The flag stays 0 until an assembly has succeeded. The first call also tells unpackStateMethod
  // to keep the initial values.
  const bool first = *in.firstCallFlag == 0;
  readMotionAndState(mechanism, in, first);
  if (first) {
    // If assembly throws, the flag below is not set, and the next call tries the initial assembly
    // again.
    assemble(mechanism, true);
    *in.firstCallFlag = 1;
    return;
  }

  const int mode = mechanism.data->mode;
  // True for a further major step at exactly the start time, after the first call has already
  // assembled the machine.
  const bool restarting = majorTimeStep && in.time == in.startTime && mechanism.kdata != nullptr;
  // Kinematics assembles at every step, because the motion inputs drive the joints. Forward
  // dynamics does so only on a restart and otherwise follows the integrated state with the sweeps
  // below.
  if (mode == ANALYSIS_KINEMATICS || (mode == ANALYSIS_FORWARD_DYNAMICS && restarting)) {
    assemble(mechanism, false);
  } else if (mode == ANALYSIS_FORWARD_DYNAMICS || mode == ANALYSIS_TRIMMING) {
    // Velocities depend on the poses, so the position sweep goes first.
    mechanism.methods->positionSweepMethod(mechanism);
    mechanism.methods->velocitySweepMethod(mechanism);
    // The selection changes only at major steps and so stays the same through the minor
    // evaluations between them.
    if (majorTimeStep && mechanism.nconstraints > 0) refreshRowSelection(mechanism);
  }
}

void writeKinematicPorts(Mechanism& mechanism, const BlockStepOutputs& out) {
  const MechanismMethodTable& methods = *mechanism.methods;
  const MachineData& machine = *mechanism.data;
  int port = 0;
  // Counts ports the way existingPorts closed them up. Without sensors the state port is number 0,
  // and the sensor method gets a null pointer.
  const auto nextPortIf = [&](bool exists) { return exists ? out.outputs[port++] : nullptr; };

  // The calls from here on must keep the order in which kinematicKfcnInitializeSizes declares the
  // outputs.
  methods.kinematicOutputsMethod(mechanism, nextPortIf(machine.numBlock1Outputs > 0));
  methods.updateStateMethod(mechanism, nextPortIf(machine.numBlock1States > 0));
  if (machine.mode != ANALYSIS_TRIMMING) return;

  // Every position residual has a velocity residual, so a single port before the link is the velocities'.
  const int residualPorts = out.numOutputPorts - port - 1;
  // With sensors, states, both residuals and the link there are 5 ports and port is 2, so 5 - 2 -
  // 1 = 2 residual ports remain. With 4 ports one remains: the position pointer is null and the
  // velocities get port 2.
  double* positionErrors = nextPortIf(residualPorts > 1);
  double* velocityErrors = nextPortIf(residualPorts > 0);
  methods.outputConstraintsMethod(mechanism, positionErrors, velocityErrors);
}

bool wantsAnimationFrame(const Mechanism& mechanism, const BlockStepOutputs& out) {
  const VisualizationHooks* hooks = mechanism.visualizationHooks;
  if (!out.majorTimeStep || hooks == nullptr || !hooks->enabled) return false;
  // If the host does not restrict output to a list of times, or the list is empty, each major step
  // gives a frame.
  if (!out.outputTimesOnly || out.numOutputTimes <= 0) return true;
  // The index is tested first, because nextOutputTime is 0 after the last output time and would
  // match a step at time 0. The times must be exactly equal.
  return out.outputTimeIndex < out.numOutputTimes && mechanism.time == out.nextOutputTime;
}

void stepKinematicBlock(Mechanism& mechanism, BlockStepInputs& in, BlockStepOutputs& out) {
  // Stored before anything else, since the test for an animation frame compares this time.
  mechanism.time = in.time;
  // A factorization from an earlier step belongs to other poses, so it is given up before the
  // bodies move.
  if (mechanism.kdata != nullptr) mechanism.kdata->normalMatrixFactored = false;
  // When the host sets its step flag, the bodies stay where they are and only the ports are
  // written again.
  if (!out.hostStepFlag) poseMechanism(mechanism, in, out.majorTimeStep);

  writeKinematicPorts(mechanism, out);
  // Gravity is the last input, which puts the link in second place from the end.
  if (mechanism.data->haveEvents) passLink(inputFromEnd(in, 2), out);
  // outputBodyPoses returns its failure as a value; throwing here takes it to runStep like the
  // other errors.
  if (wantsAnimationFrame(mechanism, out) && outputBodyPoses(mechanism)) throw setErrorMsg(kUnexplainedError);
}

void project(Mechanism& mechanism, const BlockStepInputs& in) {
  const MechanismMethodTable& methods = *mechanism.methods;
  const int solver = mechanism.data->solve;
  // Without constraints nothing can drift except the length of the quaternions, so scaling those
  // is enough and no solver runs.
  if (mechanism.nconstraints == 0) {
    methods.unpackStateMethod(mechanism, false);
    methods.scaleQuaternionsMethod(mechanism);
    return;
  }

  readMotionAndState(mechanism, in, false);
  // Only this step's velocity correction is judged; a projection after a change of mode may take energy rightly.
  mechanism.kdata->correctionEnergy = 0;
  // The stabilizing solver makes its correction in one call. The others solve the positions first,
  // check them, and then project the velocities, which depend on the solved positions.
  if (solver == SOLVER_STABILIZING) {
    methods.stabiliseMethod(mechanism);
    methods.assemblyCheckMethod(mechanism);
  } else {
    methods.nonlinearSolverMethod(mechanism,
                                  solver == SOLVER_MACHINE_PRECISION ? Precision::Machine : Precision::Tolerances);
    methods.assemblyCheckMethod(mechanism);
    methods.projectVelocityMethod(mechanism, false);
  }
  if (mechanism.data->mode == ANALYSIS_FORWARD_DYNAMICS) checkVelocityCorrection(mechanism);
}

// ---- The dynamic block ----

bool integratesDynamics(const MachineData& machine) {
  return machine.mode == ANALYSIS_FORWARD_DYNAMICS || machine.mode == ANALYSIS_TRIMMING;
}

void solveForwardDynamics(Mechanism& mechanism) {
  const MechanismMethodTable& methods = *mechanism.methods;
  // These methods share nothing but the mechanism: each works on what the earlier ones left there,
  // so the order must stay. Poses and velocities come from the kinematic block's step.
  methods.dynamicSweepMethod(mechanism);
  methods.externalMethod(mechanism);
  methods.ricattiMethod(mechanism);
  methods.lagrangeMethod(mechanism);
  methods.accelerationMethod(mechanism, true);
}

/// In kinematics nothing but the sensors needs accelerations and loads.
void solveSensedKinematics(Mechanism& mechanism) {
  const MachineData& machine = *mechanism.data;
  const bool loads =
      machine.haveForceSensors || machine.haveEffectiveForceSensors || machine.haveConstraintForceSensors;
  // Loads need the accelerations first. A force sensor makes both methods run, an acceleration
  // sensor only this one, and without either the step solves nothing.
  if (loads || machine.haveAccelerationSensors) mechanism.methods->kinematicAccelerationMethod(mechanism);
  if (loads) mechanism.methods->kinematicLagrangeMethod(mechanism);
}

void stepDynamicBlock(Mechanism& mechanism, const BlockStepInputs& in, BlockStepOutputs& out) {
  const MachineData& machine = *mechanism.data;
  // Inputs and gravity have to be in the mechanism before either solver runs.
  if (machine.numBlock2Inputs > 0) mechanism.methods->dynamicInputsMethod(mechanism, in.inputs[0]);
  readGravity(mechanism, in);

  if (integratesDynamics(machine)) solveForwardDynamics(mechanism);
  if (machine.mode == ANALYSIS_KINEMATICS) solveSensedKinematics(mechanism);

  // The method is called even without output signals, and then gets a null pointer instead of the
  // link's port.
  mechanism.methods->dynamicOutputsMethod(mechanism, machine.numBlock2Outputs > 0 ? out.outputs[0] : nullptr);
  if (machine.haveEvents) passLink(inputFromEnd(in, 2), out);
}

// ---- The event block ----

void stepEventBlock(Mechanism& mechanism, BlockStepInputs& in, BlockStepOutputs& out) {
  if (!mechanism.data->haveEvents) return;
  const MechanismMethodTable& methods = *mechanism.methods;
  // Modes change only at major steps. A minor step leaves the mode vector and the reset request
  // alone and just passes the link.
  if (out.majorTimeStep) {
    // The first step only publishes the modes that the assembly chose.
    const bool first = std::exchange(*in.firstCallFlag, 0) != 0;
    if (!first) methods.eventInputsMethod(mechanism, mechanism.data->numBlock3Inputs > 0 ? in.inputs[0] : nullptr);
    const bool changed = methods.updateModeVectorMethod(mechanism, in.modeVector);
    if (first || !changed) in.resetRequest = 1;
  }
  // Without a gravity port, the link is the last input here.
  passLink(inputFromEnd(in, 1), out);
}

void writeZeroCrossings(const Mechanism& mechanism, InputCursor in, OutputCursor out) {
  // The same two cursors go through the joints and then the constraints, so this order decides
  // which signals belong to which element.
  for (const Joint& joint : movingJoints(mechanism)) joint.methods->zeroCrossingFunction(joint, in, out);
  for (const Constraint& constraint : constraints(mechanism)) {
    constraint.methods->zeroCrossingFunction(constraint, in, out);
  }
}

}  // namespace

void linearizeKinematicBlock(Mechanism& mechanism, const BlockStepInputs& in, double* values) {
  const MechanismMethodTable& methods = *mechanism.methods;

  // Differences need the constraints met to machine precision; once for each time is enough.
  if (mechanism.kdata != nullptr && mechanism.kdata->lastJacobianTime != in.time) {
    // Positions are solved before velocities, and the time is recorded only after both. If either
    // throws, the next call at the same time repeats them.
    methods.nonlinearSolverMethod(mechanism, Precision::Machine);
    methods.projectVelocityMethod(mechanism, false);
    mechanism.kdata->lastJacobianTime = in.time;
  }

  // With both kinds of input, motion is port 0 and forces are port 1; without motion inputs,
  // forces are port 0. Gravity is found from the end and needs no count.
  int port = 0;
  const InputPort motion = mechanism.data->numBlock1Inputs > 0 ? in.inputs[port++] : nullptr;
  const InputPort forces = mechanism.data->numBlock2Inputs > 0 ? in.inputs[port] : nullptr;
  readGravity(mechanism, in);
  methods.qvBlock1JacobianMethod(mechanism, motion, forces, values);
}

}  // namespace dynacore

using dynacore::runStep;

uint8_t kinematicKfcnOutputMethod(Mechanism* mechanism, BlockStepInputs* in, BlockStepOutputs* out) {
  return runStep(mechanism, [&] { dynacore::stepKinematicBlock(*mechanism, *in, *out); });
}

uint8_t dynamicKfcnOutputMethod(Mechanism* mechanism, BlockStepInputs* in, BlockStepOutputs* out) {
  return runStep(mechanism, [&] { dynacore::stepDynamicBlock(*mechanism, *in, *out); });
}

uint8_t eventKfcnOutputMethod(Mechanism* mechanism, BlockStepInputs* in, BlockStepOutputs* out) {
  return runStep(mechanism, [&] { dynacore::stepEventBlock(*mechanism, *in, *out); });
}

uint8_t kFcnDerivativesMethod(Mechanism* mechanism, double* derivatives) {
  // Nothing to integrate is not a failure: the method returns false and leaves the derivatives
  // untouched.
  if (!dynacore::integratesDynamics(*mechanism->data)) return false;
  return runStep(mechanism, [&] { mechanism->methods->updateStateDerivativesMethod(*mechanism, derivatives); });
}

uint8_t kFcnUpdateStateMethod(Mechanism* mechanism, double* state) {
  // In the other modes the host integrates the state, so it must not be overwritten here.
  if (mechanism->data->mode != ANALYSIS_KINEMATICS) return false;
  return runStep(mechanism, [&] { mechanism->methods->updateStateMethod(*mechanism, state); });
}

uint8_t kFcnProjectionMethod(Mechanism* mechanism, BlockStepInputs* in) {
  // At the start time the assembled joints are right, and only the state has to follow them.
  const bool atStart = in->time == in->startTime;
  const int mode = mechanism->data->mode;
  // Past the start time these two modes are not projected, and the host's state stays as it is.
  if (!atStart && (mode == ANALYSIS_TRIMMING || mode == ANALYSIS_KINEMATICS)) return false;
  return runStep(mechanism, [&] {
    // The projection corrects the joints, and the call after it copies them into the host's state.
    // At the start time only the copy is made.
    if (!atStart) dynacore::project(*mechanism, *in);
    mechanism->methods->updateStateMethod(*mechanism, mechanism->state);
  });
}

uint8_t zcFunction(const double* const* eventInputs, Mechanism* mechanism, double* zeroCrossings) {
  return runStep(mechanism, [&] { dynacore::writeZeroCrossings(*mechanism, {eventInputs}, {zeroCrossings}); });
}
