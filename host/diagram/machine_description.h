#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "host/diagram/block.h"
#include "host/diagram/networks.h"

namespace host {

/// One number for each of a machine's engine blocks, indexed by Stage.
using PerStage = std::array<int, kStageCount>;

/// A sensor or actuator, and the slice that it owns of each engine block's signal port.
struct SignalSlices {
  const Block* block = nullptr;
  PerStage offsets{};
  PerStage widths{};
};

/// What the host needs to know of a compiled machine to wire its engine blocks.
struct MachineDescription {
  const Network* network = nullptr;
  const Block* rootGround = nullptr;
  int modelId = 0;
  int machineIndex = 0;

  std::vector<SignalSlices> sensors;  ///< in the order of their slices
  std::vector<SignalSlices> actuators;
  PerStage outputWidths{};
  PerStage inputWidths{};

  bool trimming = false;

  const Block* environment = nullptr;  ///< null for a machine without an environment block
  std::array<double, 3> gravity{};     ///< in the environment's units
  double gravityConversion = 1;        ///< from those units to SI
};

/// Makes a ground name no machine, as it must before a compile.
void clearMachineId(Block& ground);

/// Asks the domain about a network that it has compiled. Nothing for one that is no machine, such as a lone block.
std::optional<MachineDescription> describeMachine(const Network& network);

struct MachineStates {
  std::string rootGround;          ///< its full path
  std::vector<std::string> names;  ///< in the order of the state vector
};

/// The states of each machine, in file order. This compiles the model once more, which must be idle.
std::vector<MachineStates> stateNames(Model& model);

}  // namespace host
