// The engine blocks during a run: each callback gathers what the host offers and calls a step method.
#include <algorithm>

#include "dynacore/dynacore_common/block/binding.h"
#include "dynacore/dynacore_common/block/callbacks.h"
#include "dynacore/dynacore_common/block/step_methods.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {
namespace {

/// What a callback does about an error from an earlier one.
enum class OnPending {
  // The error goes to the host and the work is skipped.
  Report,
  ReportUnlessTrimming,  ///< a trimmer may recover from a point at which the machine failed
};

/// Runs work(mechanism), which returns whether it failed, if the block's machine can run.
template <class Work>
void withMechanism(Benchstruct& block, OnPending onPending, Work work) {
  // A block without a cached mechanism does nothing and reports nothing.
  Mechanism* mechanism = cachedMechanism(block);
  if (mechanism == nullptr) return;
  // Without a method table there is no work to run, but an error left by the set-up is still
  // reported below.
  const bool built = mechanism->methods != nullptr;
  // While trimming, a pending error does not stop the callback: the work runs again at the new
  // point, and only a new failure is reported.
  const bool retry =
      built && onPending == OnPending::ReportUnlessTrimming && mechanism->data->mode == ANALYSIS_TRIMMING;
  if (!retry && reportPendingError(block, *mechanism)) return;
  if (built && work(*mechanism)) reportEngineError(block);
}

bool isOfType(const Benchstruct& block, KFunctionType type) { return readKFunctionType(block) == type; }

BlockStepInputs gatherStepInputs(const Benchstruct& block) {
  // The first-call flag and the mode vector are the block's own arrays, so a step method that
  // writes to them changes the block. The reset request is a copy, which blkOutputs has to hand
  // back.
  BlockStepInputs in{.time = block.model->time,
                     .startTime = block.model->startTime,
                     .firstCallFlag = block.integerWork,
                     .numInputPorts = static_cast<int32_t>(block.inputs.size()),
                     .modeVector = block.modes,
                     .resetRequest = block.model->resetRequest};
  // One pointer is stored for each existing port, so the array needs room for the four inputs that
  // a kinematic or dynamic block can have.
  std::ranges::transform(block.inputs, in.inputs, &InputPort::elements);
  return in;
}

BlockStepOutputs gatherStepOutputs(const Benchstruct& block) {
  const BenchModel& model = *block.model;
  const auto times = static_cast<int32_t>(model.outputTimes.size());
  // Once the output times are used up, as with 3 times and index 3, the next time is set to 0
  // instead of being read past the end. A reader has to compare the index with the count before
  // using it.
  BlockStepOutputs out{.outputTimesOnly = model.outputTimesOnly,
                       .numOutputTimes = times,
                       .outputTimeIndex = model.outputTimeIndex,
                       .nextOutputTime = model.outputTimeIndex < times ? model.outputTimes[model.outputTimeIndex] : 0,
                       .majorTimeStep = model.majorTimeStep,
                       .hostStepFlag = model.hostStepFlag,
                       .numOutputPorts = static_cast<int32_t>(block.outputs.size())};
  // The kinematic block can have the most outputs, five while trimming.
  std::ranges::transform(block.outputs, out.outputs, &OutputPort::values);
  return out;
}

bool runOutputMethod(KFunctionType type, Mechanism& mechanism, BlockStepInputs& in, BlockStepOutputs& out) {
  switch (type) {
    case KFunctionType::Kinematic: return kinematicKfcnOutputMethod(&mechanism, &in, &out);
    case KFunctionType::Dynamic: return dynamicKfcnOutputMethod(&mechanism, &in, &out);
    case KFunctionType::Event: return eventKfcnOutputMethod(&mechanism, &in, &out);
  }
  engineUnreachable();
  return false;
}

// The pattern is written once, at the start, and blkJacobian later fills in only the values. Both
// must list the entries in the same order and stay within the count declared with the sizes.
void writeJacobianPattern(const Mechanism& mechanism, const Benchstruct& block) {
  const MechanismMethodTable& methods = *mechanism.methods;
  int32_t* rows = block.jacobian.rowIndices;
  int32_t* columns = block.jacobian.columnStarts;
  switch (readKFunctionType(block)) {
    case KFunctionType::Kinematic: return methods.kinematicIrJcMethod(mechanism, rows, columns);
    case KFunctionType::Dynamic: return methods.dynamicIrJcMethod(mechanism, rows, columns);
    case KFunctionType::Event: return methods.eventIrJcMethod(mechanism, rows, columns);
  }
}

// The kinematic block goes through linearizeKinematicBlock, which needs the input ports and first
// tightens the constraints. The other two work from what the mechanism already holds.
void kFcnJacobianMethod(Mechanism& mechanism, const Benchstruct& block) {
  double* values = block.jacobian.values;
  switch (readKFunctionType(block)) {
    case KFunctionType::Kinematic: return linearizeKinematicBlock(mechanism, gatherStepInputs(block), values);
    case KFunctionType::Dynamic: return mechanism.methods->qvBlock2JacobianMethod(mechanism, values);
    case KFunctionType::Event: return mechanism.methods->qvBlock3JacobianMethod(mechanism, values);
  }
}

}  // namespace

void blkStart(Benchstruct* block) {
  withMechanism(*block, OnPending::Report,
                [&](const Mechanism& mechanism) { return fails([&] { writeJacobianPattern(mechanism, *block); }); });
}

void blkInitializeConditions(Benchstruct* block) {
  withMechanism(*block, OnPending::Report, [&](Mechanism& mechanism) {
    if (isOfType(*block, KFunctionType::Kinematic)) {
      // This points at the host's own state vector, of the kind declared with the sizes. A later
      // updateStateMethod on mechanism.state thus rewrites the host's states in place.
      mechanism.state = mechanism.data->mode == ANALYSIS_KINEMATICS ? block->discreteStates : block->continuousStates;
    }
    // Makes the next major step of the event block count as its first.
    if (isOfType(*block, KFunctionType::Event)) block->integerWork[0] = 1;
    return false;
  });
}

void blkOutputs(Benchstruct* block) {
  withMechanism(*block, OnPending::ReportUnlessTrimming, [&](Mechanism& mechanism) {
    BlockStepInputs in = gatherStepInputs(*block);
    BlockStepOutputs out = gatherStepOutputs(*block);
    // The methods in the mechanism's table are not handed the step outputs, so the mechanism keeps
    // the flag itself.
    mechanism.isMajorTimeStep = out.majorTimeStep;
    const bool failed = runOutputMethod(readKFunctionType(*block), mechanism, in, out);
    // The event step may have raised the request in its copy. Only the lowest bit counts: 1 and 3
    // give true, 2 gives false. After a failure the model's request stays as it was.
    if (!failed) block->model->resetRequest = (in.resetRequest & 1) != 0;
    return failed;
  });
}

void blkUpdate(Benchstruct* block) {
  // The type is tested before the mechanism is looked up, so the other two blocks do not report a
  // pending error from here.
  if (!isOfType(*block, KFunctionType::Kinematic)) return;
  // Outside kinematics the method returns at once, since the block then has continuous states and
  // no discrete ones.
  withMechanism(*block, OnPending::ReportUnlessTrimming,
                [&](Mechanism& mechanism) { return kFcnUpdateStateMethod(&mechanism, block->discreteStates); });
}

void blkDerivatives(Benchstruct* block) {
  if (!isOfType(*block, KFunctionType::Kinematic)) return;
  withMechanism(*block, OnPending::ReportUnlessTrimming,
                [&](Mechanism& mechanism) { return kFcnDerivativesMethod(&mechanism, block->derivatives); });
}

void blkProjection(Benchstruct* block) {
  if (!isOfType(*block, KFunctionType::Kinematic)) return;
  // The corrected state is not passed as an argument: the method writes it through
  // mechanism.state, which blkInitializeConditions has to have set.
  withMechanism(*block, OnPending::Report, [&](Mechanism& mechanism) {
    BlockStepInputs in = gatherStepInputs(*block);
    return kFcnProjectionMethod(&mechanism, &in);
  });
}

void blkZeroCrossings(Benchstruct* block) {
  if (!isOfType(*block, KFunctionType::Event)) return;
  withMechanism(*block, OnPending::Report, [&](Mechanism& mechanism) {
    // Without zero-crossing functions neither the input port nor the zero-crossing array is
    // touched.
    return mechanism.data->numZcFunctions > 0 &&
           zcFunction(block->inputs[0].elements, &mechanism, block->zeroCrossings);
  });
}

void blkJacobian(Benchstruct* block) {
  withMechanism(*block, OnPending::Report, [&](Mechanism& mechanism) {
    installAllocator(mechanism.allocator);
    // The Jacobian methods return no status; a failure is thrown, and fails turns it into the
    // result that withMechanism expects.
    return fails([&] { kFcnJacobianMethod(mechanism, *block); });
  });
}

}  // namespace dynacore
