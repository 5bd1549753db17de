#include "host/diagram/machine_description.h"

#include <algorithm>
#include <unordered_map>

#include <numerion/interpreter.h>
#include <numerion/xo.h>
#include <wirebench/errors.h>

#include "host/diagram/error.h"
#include "host/diagram/matrix_text.h"
#include "host/diagram/model.h"

namespace host {
namespace {

constexpr std::string_view kMachineId = "MachineID";

using BlocksByTag = std::unordered_map<std::string, const Block*>;

NyPtr askDomain(std::string_view feature, const NyPtr& argument) {
  return inEvaluate("feature", {nyCreateString(feature).get(), argument.get()});
}

BlocksByTag tagBlocks(const Network& network) {
  BlocksByTag blocks;
  for (const Block* block : network.blocks) {
    if (block->blockClass().takesSignal || !block->blockClass().outputs.empty()) {
      blocks.emplace(nyArrayToString(askDomain("TorvaneTagManager", nyCreateString(block->fullName())).get()), block);
    }
  }
  return blocks;
}

const Block* findTagged(const BlocksByTag& blocks, const nyArray* tag) {
  const auto found = blocks.find(nyArrayToString(tag));
  return found == blocks.end() ? nullptr : found->second;
}

/// The blocks own consecutive slices, in the order of their tags. `widths` has a column for each.
std::vector<SignalSlices> readSlices(const nyArray* tags, const nyArray* widths, const BlocksByTag& blocks,
                                     PerStage& totals) {
  std::vector<SignalSlices> list(nyGetNumberOfElements(tags));
  for (std::size_t i = 0; i < list.size(); ++i) {
    list[i].block = findTagged(blocks, nyGetCell(tags, i));
    if (list[i].block == nullptr) {
      throw Error("No block has the signal tag " + inQuotes(nyArrayToString(nyGetCell(tags, i))) + ".");
    }
    list[i].offsets = totals;
    for (std::size_t stage = 0; stage < kStageCount; ++stage) {
      list[i].widths[stage] = static_cast<int>(nyGetDoubles(widths)[kStageCount * i + stage]);
      totals[stage] += list[i].widths[stage];
    }
  }
  return list;
}

MachineDescription describe(const Network& network, const Block& ground, const NyPtr& id) {
  const NyPtr data = askDomain("TorvaneMachineData", id);
  if (!nyIsStruct(data.get())) {
    throw Error("The domain has no machine for this ground.", {ground.fullName()});
  }
  const auto field = [&](std::string_view name) { return nyGetField(data.get(), 0, name); };
  const BlocksByTag blocks = tagBlocks(network);

  MachineDescription machine{.network = &network,
                             .rootGround = &ground,
                             .modelId = static_cast<int>(nyGetDoubles(id.get())[0]),
                             .machineIndex = static_cast<int>(nyGetDoubles(id.get())[1]),
                             .trimming = nyGetScalar(field("OutputConstraintErrors")) != 0,
                             .environment = findTagged(blocks, field("GravityTag")),
                             .gravityConversion = nyGetScalar(field("GravityConversion"))};
  machine.sensors = readSlices(field("SensorTags"), field("SensorWidths"), blocks, machine.outputWidths);
  machine.actuators = readSlices(field("ActuatorTags"), field("ActuatorWidths"), blocks, machine.inputWidths);
  std::ranges::copy(nyGetDoubles(field("GravityValue")).first(machine.gravity.size()), machine.gravity.begin());
  return machine;
}

/// Drops the domain's warnings for the length of a scope.
class MutedWarnings {
 public:
  MutedWarnings() : previous_(wbSetWarningHandler([](uint32_t, const std::string&) {})) {}
  MutedWarnings(const MutedWarnings&) = delete;
  MutedWarnings& operator=(const MutedWarnings&) = delete;
  ~MutedWarnings() { wbSetWarningHandler(std::move(previous_)); }

 private:
  WBWarningHandler previous_;
};

}  // namespace

void clearMachineId(Block& ground) { ground.store(kMachineId, nyCreateString("[0 0]").get()); }

std::optional<MachineDescription> describeMachine(const Network& network) {
  for (const Block* block : network.blocks) {
    if (block->blockClass().ports == PortLayout::kGround) {
      const NyPtr id = parseMatrix(nyArrayToString(block->fetch(kMachineId).get()));
      if (nyGetNumberOfElements(id.get()) == 2 && nyGetScalar(id.get()) != 0) {
        return describe(network, *block, id);
      }
    }
  }
  return std::nullopt;
}

std::vector<MachineStates> stateNames(Model& model) {
  const MutedWarnings muted;  // the compile proper shows them
  const NyPtr command = nyCreateString("getstatemgr");
  const std::array<const nyArray*, 1> inputs{command.get()};

  std::vector<MachineStates> machines;
  for (const std::vector<NyPtr>& outputs : model.backDoor(inputs, 1)) {
    for (const XORef& manager : nyGetObjects(outputs.front().get())) {
      machines.push_back({nyArrayToString(manager->get("MachineName").get())});
      const NyPtr names = manager->get("StateNames");
      for (std::size_t i = 0; i < nyGetNumberOfElements(names.get()); ++i) {
        machines.back().names.push_back(nyArrayToString(nyGetCell(names.get(), i)));
      }
    }
  }
  return machines;
}

}  // namespace host
