/*
 * Runs the engine blocks of all machines through one evaluation after another. A pass sets the
 * time and the kind of step, then computes the kinematic, dynamic and event stages in turn, each
 * after the signals that feed it. A major pass is repeated, with a projection in between, until
 * the modes stay as they were. Derivatives, zero crossings and discrete updates build on what the
 * last pass left in the engine.
 */
#include "host/simulation/system.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include <numerion/switches.h>

#include "host/diagram/matrix_text.h"
#include "host/diagram/model.h"

namespace host {
namespace {

constexpr int kMaxFeedbackRounds = 100;

/// How often a major pass may be repeated for its modes to settle.
constexpr std::size_t kModeRounds = 10;
// With 3 modes the limit is 10 + 4 * 3 = 22 repeats after the first pass.
constexpr std::size_t kModeRoundsPerMode = 4;

Compilation& suitedTo(Analysis analysis, Compilation& compilation) {
  for (const MachineDescription& machine : compilation.machines()) {
    if (machine.trimming && analysis != Analysis::kTrimming) {
      throw Error(R"(This machine's "AnalysisType" is "Trimming". Use "torvane trim", or choose another analysis.)",
                  {machine.rootGround->fullName()});
    }
    if (!machine.trimming && analysis == Analysis::kTrimming) {
      throw Error(R"(To trim this machine, give it an environment block whose "AnalysisType" is "Trimming".)",
                  {machine.rootGround->fullName()});
    }
  }
  return compilation;
}

}  // namespace

// Members are built in the order of their declaration, which matters here: the signals point into
// the compilation, and the previous modes take their size from the engine. suitedTo() stands in
// between so that a wrong analysis is refused before signals and engine are built. The previous
// modes start at zero, so any other mode counts as a change in the first major pass.
System::System(Model& model, Analysis analysis)
    : compilation_(model, Compilation::Purpose::kRun),
      signals_(suitedTo(analysis, compilation_)),
      engine_(compilation_),
      previousModes_(engine_.modes().size()),
      projecting_(svIsFeatureEnabled("CGWProjections") != 0) {
  if (analysis == Analysis::kLinearization) {
    engine_.allocateJacobians();
  }
  engine_.start(signals_);
}

void System::minorPass(double time) { pass(time, false); }

bool System::majorPass(double time) {
  const std::size_t rounds = kModeRounds + kModeRoundsPerMode * previousModes_.size();
  for (std::size_t round = 0; round <= rounds; ++round) {
    pass(time, true);
    if (const Block* actuator = signals_.findNonFinite()) {
      throw errorAt(time, "This block's signal is not finite", {actuator->fullName()});
    }
    if (std::ranges::equal(engine_.modes(), previousModes_)) {
      return round > 0;
    }
    std::ranges::copy(engine_.modes(), previousModes_.begin());
    project(time);
  }
  throw errorAt(time, "The joints keep locking and unlocking without end");
}

void System::pass(double time, bool major) {
  compilation_.bench.time = time;
  compilation_.bench.majorTimeStep = major;

  signals_.evaluate(kKinematic);
  callEach(&MachineBlocks::kinematic, &BlockCallbacks::blkOutputs);

  // Columns of the dynamic stage still hold the values of the pass before, so a force that reads
  // them is only a first guess here, which settleForces() corrects.
  signals_.evaluate(kDynamic);
  callEach(&MachineBlocks::dynamic, &BlockCallbacks::blkOutputs);
  if (signals_.hasFeedback()) {
    settleForces();
  }

  signals_.evaluate(kEvent);
  callEach(&MachineBlocks::event, &BlockCallbacks::blkOutputs);
}

/// Repeats the dynamic stage until the forces that read its columns agree with them.
void System::settleForces() {
  // Plain iteration, which settles only if a change of force comes back smaller. With a force of 1
  // - 0.5 * a on a unit mass, starting from a = 0, the values run 1, 0.5, 0.75 and on towards 2/3;
  // with a factor of 2 they would swing ever wider until round 100 throws.
  for (int round = 1; const Block* actuator = signals_.reevaluateFeedback(); ++round) {
    if (round == kMaxFeedbackRounds) {
      throw errorAt(time(),
                    "This block's signal reads an acceleration or a load, and the algebraic loop does not settle",
                    {actuator->fullName()});
    }
    callEach(&MachineBlocks::dynamic, &BlockCallbacks::blkOutputs);
  }
}

std::span<const double> System::derivatives() {
  for (const auto& machine : engine_.machines()) {
    if (machine->kinematic.bench.sizes.continuousStates > 0) {
      machine->kinematic.call(&BlockCallbacks::blkDerivatives);
    }
  }
  return engine_.derivatives();
}

std::span<const double> System::zeroCrossings() {
  for (const auto& machine : engine_.machines()) {
    if (machine->event.bench.sizes.zeroCrossings > 0) {
      machine->event.call(&BlockCallbacks::blkZeroCrossings);
    }
  }
  return engine_.zeroCrossings();
}

void System::project(double time) {
  compilation_.bench.time = time;
  // Where the feature is off, the states stay as they are and only the time is set.
  if (projecting_) {
    callEach(&MachineBlocks::kinematic, &BlockCallbacks::blkProjection);
  }
}

void System::updateDiscreteStates() {
  for (const auto& machine : engine_.machines()) {
    if (machine->kinematic.bench.sizes.discreteStates > 0) {
      machine->kinematic.call(&BlockCallbacks::blkUpdate);
    }
  }
}

std::vector<std::string> System::columnNames() const {
  std::vector<std::string> names{"time"};
  for (const Channel& column : signals_.columns()) {
    names.push_back(column.name);
  }
  return names;
}

// `row` needs room for the time and every column, since the copy checks no size.
void System::readRow(std::span<double> row) const {
  row.front() = time();
  std::ranges::transform(signals_.columns(), row.begin() + 1, [](const Channel& column) { return *column.value; });
}

void System::changeStatus(SimStatusChange status) {
  for (const auto& machine : engine_.machines()) {
    for (EngineBlock* block : machine->all()) {
      block->changeStatus(status);
    }
  }
}

void System::finish() {
  engine_.terminate();
  compilation_.end();
}

// All machines complete the stage before pass() starts the next, so a signal may read a sensor of
// another machine.
void System::callEach(EngineBlock MachineBlocks::* block, EngineBlock::Callback callback) {
  for (const auto& machine : engine_.machines()) {
    (*machine.*block).call(callback);
  }
}

// Writes 15 significant digits and reads them back: 3 * 0.1 is 0.30000000000000004, becomes the
// text 0.3 and returns as 0.3.
double withoutRoundingNoise(double value) {
  std::array<char, 32> text{};
  const char* end =
      std::to_chars(text.begin(), text.end(), value, std::chars_format::general, std::numeric_limits<double>::digits10)
          .ptr;
  std::from_chars(text.begin(), end, value);
  return value;
}

Error errorAt(double time, const std::string& what, std::vector<std::string> blocks) {
  return Error(what + " at t = " + formatNumber(withoutRoundingNoise(time)) + ".", std::move(blocks));
}

}  // namespace host
