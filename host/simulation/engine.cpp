/*
 * Builds three blocks for each machine and takes them through their life in a fixed order.
 * Construction sizes the blocks, then cuts the shared vectors into slices for them; `start` wires
 * the ports, starts the blocks and sets initial conditions; termination empties the block list.
 * Jacobian storage, where wanted, has to be allocated between construction and `start`, because
 * the column pattern is completed there.
 */
#include "host/simulation/engine.h"

#include <utility>

#include "host/diagram/error.h"

namespace host {
namespace {

/// What the link and mode ports carry.
constexpr std::array<double, 1> kNothing{};

void connect(MachineBlocks& machine, MachineSignals& signals) {
  auto& [description, kinematic, dynamic, event, residualPorts] = machine;

  // The kinematic block's outputs are the sensors, the state, the residuals and the link, each if there is one.
  kinematic.connectSensorPort(signals.outputs[kKinematic]);
  // Counts past the ports that exist. With sensors, a state and four outputs, the state is port 1,
  // port 2 holds residuals and port 3 is the link.
  std::size_t port = signals.outputs[kKinematic].empty() ? 0 : 1;
  const bool hasState = kinematic.bench.sizes.continuousStates + kinematic.bench.sizes.discreteStates > 0;
  const std::span<const double> state = hasState ? kinematic.output(port++) : std::span<const double>();
  // `port + 1` stops the loop before the last output, the link, which holds no residuals.
  for (; description.rootGround->exposesTrimPorts && port + 1 < kinematic.bench.outputs.size(); ++port) {
    residualPorts.push_back(kinematic.output(port));
  }
  dynamic.connectSensorPort(signals.outputs[kDynamic]);

  // Without modes this span is empty, and `connectInputs` then skips the port.
  const std::span<const double> mode(kNothing.data(), event.bench.sizes.modes > 0 ? 1 : 0);
  kinematic.connectInputs({signals.inputs[kKinematic], signals.inputs[kDynamic], mode, signals.gravity});
  // `state` views the kinematic block's own output, so that block must compute before the dynamic
  // one reads it.
  dynamic.connectInputs({signals.inputs[kDynamic], state, kNothing, signals.gravity});
  event.connectInputs({signals.inputs[kEvent], kNothing});
}

}  // namespace

Engine::Engine(Compilation& compilation) {
  try {
    for (const MachineDescription& description : compilation.machines()) {
      machines_.push_back(std::make_unique<MachineBlocks>(compilation, description));
      // These pointers stay valid while `machines_` grows, since each machine has its own heap
      // allocation.
      const auto blocks = machines_.back()->all();
      blocks_.insert(blocks_.end(), blocks.begin(), blocks.end());
    }
    for (EngineBlock* block : blocks_) {
      block->size();
    }
    // States and derivatives are cut by the same size, so an index means the same state in both.
    share(states_, &BlockSizes::continuousStates, &Benchstruct::continuousStates);
    share(derivatives_, &BlockSizes::continuousStates, &Benchstruct::derivatives);
    share(modes_, &BlockSizes::modes, &Benchstruct::modes);
    share(zeroCrossings_, &BlockSizes::zeroCrossings, &Benchstruct::zeroCrossings);
    callAll(&BlockCallbacks::blkInitializeSampleTimes);
    callAll(&BlockCallbacks::blkSetWorkWidths);
  } catch (...) {
    // A constructor that throws gets no destructor call, so the blocks are terminated here, while
    // `machines_` still holds them.
    terminateBlocks();
    throw;
  }
}

/// Gives each block its slice of one vector.
template <class Element>
void Engine::share(std::vector<Element>& storage, int32_t BlockSizes::* size, Element* Benchstruct::* slice) {
  std::size_t total = 0;
  for (const EngineBlock* block : blocks_) {
    total += block->bench.sizes.*size;
  }
  // The storage gets its full size before any slice is handed out, as a later resize could leave
  // the blocks with dangling pointers.
  storage.resize(total);
  Element* next = storage.data();
  for (EngineBlock* block : blocks_) {
    // Sizes 2, 0 and 3 give slices at offsets 0, 2 and 2; the empty one must not be dereferenced.
    block->bench.*slice = std::exchange(next, next + block->bench.sizes.*size);
  }
}

void Engine::allocateJacobians() {
  for (EngineBlock* block : blocks_) {
    block->allocateJacobian();
  }
}

void Engine::start(Signals& signals) {
  for (std::size_t i = 0; i < machines_.size(); ++i) {
    connect(*machines_[i], signals.machine(i));
  }
  for (EngineBlock* block : blocks_) {
    block->call(&BlockCallbacks::blkStart);
    block->completeJacobianPattern();
  }
  // Runs once all blocks have started, not block by block.
  callAll(&BlockCallbacks::blkInitializeConditions);
}

// A second call does nothing, because the first has emptied `blocks_`.
void Engine::terminate() {
  if (std::vector<WBError> errors = terminateBlocks(); !errors.empty()) {
    throw Error(std::move(errors));
  }
}

void Engine::callAll(EngineBlock::Callback callback) {
  for (EngineBlock* block : blocks_) {
    block->call(callback);
  }
}

/// Reaches every block whatever fails, and gives the first failure.
std::vector<WBError> Engine::terminateBlocks() {
  std::vector<WBError> errors;
  // The list is emptied before the first callback, so a later `terminate` or the destructor cannot
  // terminate a block twice.
  for (EngineBlock* block : std::exchange(blocks_, {})) {
    try {
      block->call(&BlockCallbacks::blkTerminate);
    } catch (const Error& error) {
      if (errors.empty()) {
        errors = error.entries();
      }
    }
  }
  return errors;
}

}  // namespace host
