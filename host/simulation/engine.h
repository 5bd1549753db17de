#pragma once

#include <array>
#include <memory>
#include <span>
#include <vector>

#include "host/simulation/engine_block.h"
#include "host/simulation/signals.h"

namespace host {

/// The three engine blocks of one machine.
struct MachineBlocks {
  MachineBlocks(Compilation& compilation, const MachineDescription& machine)
      : description(machine),
        kinematic(compilation, machine, kKinematic),
        dynamic(compilation, machine, kDynamic),
        event(compilation, machine, kEvent) {}

  std::array<EngineBlock*, kStageCount> all() { return {&kinematic, &dynamic, &event}; }

  const MachineDescription& description;
  EngineBlock kinematic;
  EngineBlock dynamic;
  EngineBlock event;
  /// In trimming, the kinematic block's ports with the constraints' residuals.
  std::vector<std::span<const double>> residualPorts;
};

/// The engine blocks of all machines of a compiled model, and the vectors that they share.
class Engine {
 public:
  /// Makes and sizes the blocks, and has them register their run-time parameters: all that generating code needs.
  explicit Engine(Compilation& compilation);
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  /// Terminates the blocks if that is still to do. Its errors would hide an earlier one, and are dropped.
  ~Engine() { terminateBlocks(); }

  /// In the order of the compilation's machines.
  const std::vector<std::unique_ptr<MachineBlocks>>& machines() const { return machines_; }

  void allocateJacobians();
  /// Connects the ports and starts the blocks.
  void start(Signals& signals);
  void terminate();

  // Machine by machine. None of these ever moves.
  std::span<double> states() { return states_; }
  std::span<const double> derivatives() const { return derivatives_; }
  std::span<const int32_t> modes() const { return modes_; }
  std::span<const double> zeroCrossings() const { return zeroCrossings_; }

 private:
  void callAll(EngineBlock::Callback callback);
  template <class Element>
  void share(std::vector<Element>& storage, int32_t BlockSizes::* size, Element* Benchstruct::* slice);
  std::vector<WBError> terminateBlocks();

  std::vector<std::unique_ptr<MachineBlocks>> machines_;
  std::vector<EngineBlock*> blocks_;  ///< those not yet terminated
  std::vector<double> states_;
  std::vector<double> derivatives_;
  std::vector<int32_t> modes_;
  std::vector<double> zeroCrossings_;
};

}  // namespace host
