#include "host/simulation/linearize.h"

#include <array>
#include <cmath>

#include "host/diagram/model.h"
#include "host/simulation/system.h"

namespace host {
namespace {

/// For each position in a machine's signal ports, stage by stage, the number of its channel within the model.
using ChannelNumbers = std::array<std::vector<std::size_t>, kStageCount>;

std::vector<ChannelNumbers> numberChannels(const std::vector<Channel>& channels, std::size_t machineCount,
                                           std::vector<std::string>& names) {
  std::vector<ChannelNumbers> numbers(machineCount);
  for (const Channel& channel : channels) {
    if (channel.offset != Channel::kGravity) {
      std::vector<std::size_t>& port = numbers[channel.machine][channel.stage];
      port.resize(std::max<std::size_t>(port.size(), channel.offset + 1));
      port[channel.offset] = names.size();
    }
    names.push_back(channel.name);
  }
  return numbers;
}

/// The place of a block's row or column in the model: that of a state, or else that of an input or output.
struct Place {
  bool isState = false;
  std::size_t index = 0;
};

using Places = std::vector<Place>;

Places placesOf(const std::vector<std::size_t>& channels) {
  Places places;
  for (const std::size_t channel : channels) {
    places.push_back({false, channel});
  }
  return places;
}

Places join(std::initializer_list<Places> parts) {
  Places places;
  for (const Places& part : parts) {
    places.insert(places.end(), part.begin(), part.end());
  }
  return places;
}

/// Copies the leading rows and columns of a block's Jacobian; the rest concern its link and state ports. False when a
/// value copied is not finite.
bool scatter(const BlockJacobian& jacobian, const Places& rows, const Places& columns, LinearModel& linear) {
  bool finite = true;
  for (std::size_t j = 0; j < columns.size(); ++j) {
    const Place column = columns[j];
    for (int32_t k = jacobian.columnStarts[j]; k < jacobian.columnStarts[j + 1]; ++k) {
      if (jacobian.rowIndices[k] < std::ssize(rows)) {
        const Place row = rows[jacobian.rowIndices[k]];
        auto& matrix = row.isState ? (column.isState ? linear.a : linear.b) : (column.isState ? linear.c : linear.d);
        matrix[row.index][column.index] = jacobian.values[k];
        finite = finite && std::isfinite(jacobian.values[k]);
      }
    }
  }
  return finite;
}

/// A perturbation of 0, or one so large that the states leave the range of numbers, gives no slopes.
Error notFinite(const MachineDescription& machine) {
  return Error(R"(This machine's linearization is not finite. Choose another "PerturbationSize" or )"
               R"("StatePerturbationType" in its environment block.)",
               {(machine.environment != nullptr ? machine.environment : machine.rootGround)->fullName()});
}

LinearModel collectJacobians(System& system) {
  const auto& machines = system.engine().machines();
  LinearModel linear;
  const auto inputs = numberChannels(system.signals().inputs(), machines.size(), linear.inputs);
  const auto outputs = numberChannels(system.signals().columns(), machines.size(), linear.outputs);
  const std::size_t stateCount = system.states().size();
  linear.a.assign(stateCount, std::vector<double>(stateCount));
  linear.b.assign(stateCount, std::vector<double>(linear.inputs.size()));
  linear.c.assign(linear.outputs.size(), std::vector<double>(stateCount));
  linear.d.assign(linear.outputs.size(), std::vector<double>(linear.inputs.size()));

  std::size_t nextState = 0;
  for (std::size_t i = 0; i < machines.size(); ++i) {
    // The kinematic block computes the dynamic block's values too, so it goes first.
    MachineBlocks& machine = *machines[i];
    for (EngineBlock* block : machine.all()) {
      block->call(&BlockCallbacks::blkJacobian);
    }

    Places states(machine.kinematic.bench.sizes.continuousStates);
    for (Place& state : states) {
      state = {true, nextState++};
    }
    const Places motions = placesOf(inputs[i][kKinematic]);
    const Places forces = placesOf(inputs[i][kDynamic]);
    const bool kinematicFinite =
        scatter(machine.kinematic.bench.jacobian, join({states, placesOf(outputs[i][kKinematic])}),
                join({states, motions, forces}), linear);
    if (!scatter(machine.dynamic.bench.jacobian, placesOf(outputs[i][kDynamic]), join({forces, states}), linear) ||
        !kinematicFinite) {
      throw notFinite(machine.description);
    }
  }
  return linear;
}

}  // namespace

LinearModel linearize(Model& model) {
  System system(model, Analysis::kLinearization);
  system.majorPass(0);
  LinearModel linear = collectJacobians(system);
  system.finish();

  for (const auto& [ground, names] : stateNames(model)) {
    linear.states.insert(linear.states.end(), names.begin(), names.end());
  }
  return linear;
}

}  // namespace host
