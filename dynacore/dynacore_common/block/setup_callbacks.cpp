// The engine blocks before and after a run: their ports and sizes, and the life of the engine's state.
#include <numerion/kub.h>

#include <algorithm>
#include <initializer_list>

#include "common/records/engine_exports.h"
#include "dynacore/dynacore_common/block/binding.h"
#include "dynacore/dynacore_common/block/callbacks.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {
namespace {

// Direct feedthrough ties the block's outputs to the link, so the host first has to run the block
// that drives it.
constexpr InputPort kLinkInput{.width = 1, .directFeedthrough = true};
constexpr OutputPort kLinkOutput{.width = 1};
constexpr int kGravityWidth = 3;

void engineAtExit() { notifyCompilerExports(false); }

/// A port of width 0 does not exist, and the numbers close up.
template <class Port>
std::vector<Port> existingPorts(std::initializer_list<Port> ports) {
  // With widths 0, 6, 1 and 3 the port of width 6 becomes port 0. The step methods therefore work
  // out a port's index from the same machine counts, or count from the last port.
  std::vector<Port> existing(ports);
  std::erase_if(existing, [](const Port& port) { return port.width <= 0; });
  return existing;
}

/// The host needs at least one entry. A count that it cannot hold belongs to a machine too large to linearize.
int32_t jacobianEntries(int64_t count) {
  // The clamp comes before the narrowing: a count of 0 gives 1, and 3,000,000,000 gives
  // 2,147,483,647 instead of a wrapped number.
  return static_cast<int32_t>(std::clamp<int64_t>(count, 1, std::numeric_limits<int32_t>::max()));
}

void kinematicKfcnInitializeSizes(Mechanism& mechanism, Benchstruct& block) {
  const MachineData& machine = *mechanism.data;
  // Forces and gravity are read only to linearize.
  block.inputs = existingPorts<InputPort>({{machine.numBlock1Inputs, true},
                                           {machine.numBlock2Inputs, false},
                                           {machine.numModes > 0 ? 1 : 0, true},
                                           {kGravityWidth, false}});
  // The widths come from the method table, so this may run only after createEngineMechanism has
  // succeeded.
  const TrimWidths residuals = mechanism.methods->determineTrimWidthsMethod(mechanism);
  block.outputs = existingPorts<OutputPort>(
      {{machine.numBlock1Outputs}, {machine.numBlock1States}, {residuals.position}, {residuals.velocity}, kLinkOutput});

  // In kinematics the states are discrete, to be rewritten by blkUpdate; in the other modes they
  // are continuous and follow blkDerivatives.
  BlockSizes& sizes = block.sizes;
  (machine.mode == ANALYSIS_KINEMATICS ? sizes.discreteStates : sizes.continuousStates) = machine.numBlock1States;
  // Holds the first-call flag, which poseMechanism sets to 1 once it has assembled the machine.
  sizes.integerWork = 1;
  const int64_t states = machine.numBlock1States;
  const int64_t sensors = machine.numBlock1Outputs;
  // With 4 states, 2 sensor signals, 1 motion input and 3 force inputs this is 4 * (4 + 2 + 1 + 3
  // + 1) + 2 * 1 = 46. The 64-bit counts keep the products from overflowing before the clamp.
  sizes.jacobianEntries =
      jacobianEntries(states * (states + sensors + machine.numBlock1Inputs + machine.numBlock2Inputs + 1) +
                      sensors * machine.numBlock1Inputs);
}

void dynamicKfcnInitializeSizes(const MachineData& machine, Benchstruct& block) {
  // The state input is never read: it makes the host run this block after the kinematic one.
  block.inputs = existingPorts<InputPort>(
      {{machine.numBlock2Inputs, true}, {machine.numBlock1States, true}, kLinkInput, {kGravityWidth, true}});
  block.outputs = existingPorts<OutputPort>({{machine.numBlock2Outputs}, kLinkOutput});
  // The sum is widened before the multiplication. 4 states, 3 inputs and 5 outputs give 35
  // entries; without outputs the product is 0 and one entry is declared.
  block.sizes.jacobianEntries =
      jacobianEntries(int64_t{machine.numBlock1States + machine.numBlock2Inputs} * machine.numBlock2Outputs);
}

void eventKfcnInitializeSizes(const MachineData& machine, Benchstruct& block) {
  // This block has no gravity port, so its link is the last input, while in the other two blocks
  // it is the last but one.
  block.inputs = existingPorts<InputPort>({{machine.numBlock3Inputs, true}, kLinkInput});
  block.outputs = {kLinkOutput};
  // This flag runs the other way from the kinematic block's: blkInitializeConditions sets it to 1
  // and the first major step clears it.
  block.sizes.integerWork = 1;
  block.sizes.modes = machine.numModes;
  block.sizes.zeroCrossings = machine.numZcFunctions;
  block.sizes.jacobianEntries = 1;
}

void declareSizes(Mechanism& mechanism, Benchstruct& block) {
  switch (readKFunctionType(block)) {
    case KFunctionType::Kinematic: kinematicKfcnInitializeSizes(mechanism, block); break;
    case KFunctionType::Dynamic: dynamicKfcnInitializeSizes(*mechanism.data, block); break;
    case KFunctionType::Event: eventKfcnInitializeSizes(*mechanism.data, block); break;
    default: return engineUnreachable();
  }
  const bool accelerating = block.model->simulationMode == SimulationMode::kCodeGeneration &&
                            block.model->codeGenKind == CodeGenKind::kAccelerator;
  block.options = accelerating ? 0 : kBlockOptionNoAcceleratorCode;
  block.sizes.sampleTimes = 1;
}

void declareParameters(Benchstruct& block) {
  block.expectedParameters = kBlockParameterCount;
  for (BlockParameter& parameter : block.parameters) {
    // Only the tunability bits are replaced; a parameter's other attributes survive.
    parameter.attributes = (parameter.attributes & ~kParameterTunabilityMask) | kParameterNotTunable;
  }
}

}  // namespace

void blkInitializeSizes(Benchstruct* block) {
  kubLock();
  kubAtExit(engineAtExit);
  notifyCompilerExports(true);

  declareParameters(*block);
  block->options = kBlockOptionExceptionFree;
  block->sizes = {.pointerWork = 1};
  // With a wrong number of parameters no machine is looked up, and the host is left with the
  // expected count to compare.
  if (block->parameters.size() != kBlockParameterCount) return;

  Mechanism* mechanism = findMechanism(*block);
  if (mechanism == nullptr || reportPendingError(*block, *mechanism)) return;
  // Decided only while the machine has no engine data, and before that data is created. Blocks
  // sized later keep the first one's choice.
  if (!mechanism->engineData) mechanism->generatingCode = isCodeBuild(*block->model);
  // The sizes are declared only if the engine could be created. A failure of either ends in the
  // same report.
  if (createEngineMechanism(mechanism) || fails([&] { declareSizes(*mechanism, *block); })) reportEngineError(*block);
}

// One entry, to agree with the single sample time that declareSizes asks for.
void blkInitializeSampleTimes(Benchstruct* block) { block->sampleTimes.assign(1, SampleTime{}); }

void blkSetWorkWidths(Benchstruct* block) {
  const Mechanism* mechanism = findMechanism(*block);
  if (mechanism == nullptr || reportPendingError(*block, *mechanism)) return;
  // One of the three blocks registers the parameters, so that a machine's set appears once.
  if (readKFunctionType(*block) != KFunctionType::Kinematic) return;
  // Both the dimensions and the data point into the mechanism, which must therefore stay in place
  // for as long as the host uses this entry.
  block->runtimeParameters = {{.name = "TorvaneRuntimeParameters",
                               .numDimensions = 1,
                               .dimensions = &mechanism->nruntimeParameters,
                               .data = mechanism->runtimeParameters,
                               .transformed = true}};
}

void blkSimStatusChange(Benchstruct* block, SimStatusChange status) {
  if (readKFunctionType(*block) != KFunctionType::Kinematic) return;
  const Mechanism* mechanism = cachedMechanism(*block);
  VisualizationHooks* hooks = mechanism != nullptr ? mechanism->visualizationHooks : nullptr;
  if (hooks == nullptr || hooks->pause == nullptr) return;
  // Any status other than a pause is passed on as a continue. The hook returns nonzero when it
  // fails.
  if (hooks->pause(hooks, status == SimStatusChange::kPause ? SIMULATION_PAUSE : SIMULATION_CONTINUE)) {
    block->errorText = "Error while changing simulation status.";
  }
}

void blkTerminate(Benchstruct* block) {
  // The three blocks share one engine, so just one of them may destroy it.
  if (readKFunctionType(*block) != KFunctionType::Event) return;
  Mechanism* mechanism = cachedMechanism(*block);
  if (mechanism != nullptr && mechanism->destroyEngine != nullptr) mechanism->destroyEngine(mechanism);
}

}  // namespace dynacore
