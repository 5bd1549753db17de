/*
 * Connects the signal ports of the machines' engine blocks to the sensor columns and to the
 * signals that drive actuators and gravity. The constructor sizes the port buffers, then registers
 * the columns, then feeds the inputs, because channels and sources keep raw pointers into those
 * buffers and expressions look names up among the finished columns. Numbers are written to their
 * port once, while expressions become sources, sorted by stage, that are evaluated before the
 * engine computes that stage.
 */
#include "host/simulation/signals.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <numerion/kub.h>

#include "host/diagram/error.h"
#include "host/diagram/model.h"

namespace host {
namespace {

/// A force has settled when a round changes it by no more than this, relative to max(1, its size).
constexpr double kSettledChange = 1e-11;

/// "Swing.Angle" for a single value, "Tip.Velocity[1]" for one of several.
std::string elementName(const std::string& name, std::size_t index, std::size_t width) {
  return width == 1 ? name : name + '[' + std::to_string(index) + ']';
}

/// A joint sensor offers what suits the kind of its primitive, which the primitive's initial tells.
bool isGiven(const SensorOutput& output, const Block& sensor) {
  // Position 0 means that the primitive's first character is one of the listed initials. With the
  // initials "PS", "Prismatic" gives 0 and passes, while "Revolute" gives npos and fails, as does
  // an empty text.
  return sensor.isOn(output.name) &&
         (output.primitives.empty() || sensor.text("Primitive").find_first_of(output.primitives) == 0);
}

void warn(const Block& block, const std::string& message) {
  kubWarnMsgTxt(printableDescription({0, message, {block.fullName()}}));
}

struct Placement {
  const SignalSlices* slices = nullptr;  ///< null for an environment block
  std::size_t machine = 0;
};

std::unordered_map<const Block*, Placement> placeBlocks(const std::vector<MachineDescription>& machines) {
  std::unordered_map<const Block*, Placement> placements;
  for (std::size_t machine = 0; machine < machines.size(); ++machine) {
    for (const auto* list : {&machines[machine].sensors, &machines[machine].actuators}) {
      for (const SignalSlices& slices : *list) {
        placements[slices.block] = {&slices, machine};
      }
    }
    placements[machines[machine].environment] = {nullptr, machine};
  }
  return placements;
}

}  // namespace

Signals::Signals(Compilation& compilation) : time_(&compilation.bench.time) {
  const std::vector<MachineDescription>& descriptions = compilation.machines();
  for (const MachineDescription& description : descriptions) {
    // Gravity lies inside the element itself, so growing `machines_` moves it. Pointers to it are
    // therefore taken only after this loop has added every machine.
    MachineSignals& signals = machines_.emplace_back();
    for (std::size_t stage = 0; stage < kStageCount; ++stage) {
      signals.inputs[stage].resize(description.inputWidths[stage]);
      signals.outputs[stage].resize(description.outputWidths[stage]);
    }
    std::ranges::transform(description.gravity, signals.gravity.begin(),
                           [&](double value) { return value * description.gravityConversion; });
  }

  // All columns come first, since a signal may read a sensor that stands later in the file.
  const auto placements = placeBlocks(descriptions);
  for (const auto& block : compilation.model().blocks()) {
    const std::vector<SensorOutput>& outputs = block->blockClass().outputs;
    if (std::ranges::none_of(outputs, [&](const SensorOutput& output) { return isGiven(output, *block); })) {
      continue;
    }
    if (const auto placed = placements.find(block.get()); placed != placements.end()) {
      addColumns(*placed->second.slices, placed->second.machine);
    } else {
      warn(*block, "This sensor is part of no machine, and gives no columns.");
    }
  }

  for (const auto& block : compilation.model().blocks()) {
    if (!block->blockClass().takesSignal) {
      continue;
    }
    // A block outside all machines goes to feed() without channels, which draws a warning if it
    // has a signal and otherwise does nothing.
    if (const auto placed = placements.find(block.get()); placed == placements.end()) {
      feed(*block, {}, 1);
    } else if (const auto [slices, machine] = placed->second; slices != nullptr) {
      addActuator(*slices, machine);
    } else {
      addGravity(descriptions[machine], machine);
    }
  }
}

// Lays the outputs end to end within the sensor's slice of each stage's port. If a slice starts at
// 6, an output of width 3 takes 6, 7 and 8, and the next one of that stage starts at 9. An output
// that is not given takes no room, so those after it move up.
void Signals::addColumns(const SignalSlices& sensor, std::size_t machine) {
  const Block& block = *sensor.block;
  PerStage taken{};
  for (const SensorOutput& output : block.blockClass().outputs) {
    for (int i = 0; i < output.width && isGiven(output, block); ++i) {
      const int offset = sensor.offsets[output.stage] + taken[output.stage]++;
      const std::string name = elementName(block.name() + '.' + std::string(output.name), i, output.width);
      columnsByName_.emplace(name, columns_.size());
      columns_.push_back(
          {name, machine, output.stage, offset, machines_[machine].outputs[output.stage].data() + offset});
    }
  }
  if (taken != sensor.widths) {
    throw Error("The machine and the block library disagree on this sensor's outputs.", {block.fullName()});
  }
}

// The block's signal entries follow this order: kinematic values first, then dynamic, then event,
// each by rising offset. With widths of 3, 1 and 0, entries 0 to 2 are kinematic and entry 3 is
// dynamic.
void Signals::addActuator(const SignalSlices& actuator, std::size_t machine) {
  std::vector<Channel> channels;
  for (const Stage stage : {kKinematic, kDynamic, kEvent}) {
    for (int offset = actuator.offsets[stage]; offset < actuator.offsets[stage] + actuator.widths[stage]; ++offset) {
      channels.push_back({{}, machine, stage, offset, &machines_[machine].inputs[stage][offset]});
    }
  }
  feed(*actuator.block, std::move(channels), 1);
}

void Signals::addGravity(const MachineDescription& description, std::size_t machine) {
  std::vector<Channel> channels;
  // Without the switch no channel is made, and the constant gravity set in the constructor stays.
  // With it that constant is cleared, so gravity is zero until a signal writes it.
  if (description.environment->isOn("GravityAsSignal")) {
    for (double& component : machines_[machine].gravity) {
      component = 0;
      channels.push_back({{}, machine, kDynamic, Channel::kGravity, &component});
    }
  }
  feed(*description.environment, std::move(channels), description.gravityConversion);
}

// `scale` brings an entry to the unit of the port: with 0.01, an entry of 981 arrives as 9.81.
// Without a signal the channels are still named and listed, and keep their values.
void Signals::feed(const Block& block, std::vector<Channel> channels, double scale) {
  const std::vector<SignalEntry>& signal = block.signal();
  if (!signal.empty() && channels.empty()) {
    warn(block, "This block takes no signal where it stands; its \"Signal\" has no effect.");
  } else if (!signal.empty() && signal.size() != channels.size()) {
    block.refuse("\"Signal\" must have the length " + std::to_string(channels.size()) + ", not " +
                 std::to_string(signal.size()));
  }

  for (std::size_t i = 0; i < channels.size(); ++i) {
    Channel& channel = channels[i];
    channel.name = elementName(block.name(), i, channels.size());
    if (!signal.empty()) {
      if (const auto* text = std::get_if<std::string>(&signal[i])) {
        addSource(block, *text, channel, scale);
      } else {
        *channel.value = scale * std::get<double>(signal[i]);
      }
    }
    inputs_.push_back(std::move(channel));
  }
}

namespace {

/// A text too long to be shown whole in a message is shown by its start, cut before a whole character.
std::string startOf(std::string_view text, std::size_t shown) {
  if (text.size() <= shown) {
    return std::string(text);
  }
  // Bytes of the form 10xxxxxx continue a UTF-8 character. For "aé", the bytes 61 C3 A9, a cut at
  // 2 would fall before A9; it moves back to 1, before C3, and leaves "a...".
  while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0U) == 0x80U) {
    --shown;
  }
  return std::string(text.substr(0, shown)) + "...";
}

/// How the message of an expression that cannot be read quotes it.
std::string quotedExpression(std::string_view text) {
  constexpr std::size_t kQuotedWhole = 120;
  constexpr std::size_t kStart = 60;
  return text.size() <= kQuotedWhole ? inQuotes(text)
                                     : "the expression of " + std::to_string(text.size()) + " bytes that begins " +
                                           inQuotes(startOf(text, kStart));
}

}  // namespace

void Signals::addSource(const Block& block, const std::string& text, const Channel& channel, double scale) {
  bool readsOwnStage = false;
  // Gives the parser the address behind a name, so that each evaluation reads the current value.
  // Null stands for a name that is neither a column nor "t".
  const auto variable = [&](const std::string& name) -> double* {
    const auto found = columnsByName_.find(name);
    if (found == columnsByName_.end()) {
      return name == "t" ? time_ : nullptr;
    }
    // Motion is evaluated before any stage of the pass has filled its columns, so it may depend on
    // the time alone. The catch below turns the exception into a refusal by the block.
    if (channel.stage == kKinematic) {
      throw std::invalid_argument("a motion that reads the sensor column " + inQuotes(name) + " is an algebraic loop");
    }
    readsOwnStage = readsOwnStage || columns_[found->second].stage == channel.stage;
    return columns_[found->second].value;
  };

  try {
    sources_[channel.stage].push_back({Expression(text, variable), channel.value, scale, &block});
  } catch (const std::invalid_argument& error) {
    // The parser's reason may quote a part of the text, which can be as long as the text.
    constexpr std::size_t kLongestReason = 200;
    block.refuse("\"Signal\": " + quotedExpression(text) + ": " + startOf(error.what(), kLongestReason));
  }
  if (readsOwnStage) {
    feedback_.push_back(sources_[kDynamic].size() - 1);
  }
}

// Writes every recomputed value to its port, also a settled one. The columns stay as they were
// until the caller runs the dynamic stage again.
const Block* Signals::reevaluateFeedback() {
  const Block* unsettled = nullptr;
  for (const std::size_t index : feedback_) {
    const Source& source = sources_[kDynamic][index];
    const double value = source.scale * source.expression.evaluate();
    // The negated comparison makes NaN count as unsettled. A force of 2000 may move by 2e-8, and
    // one of 0.01 by 1e-11, since the size is taken as at least 1.
    if (!(std::abs(value - *source.target) <= kSettledChange * std::max(1.0, std::abs(value)))) {
      unsettled = source.actuator;
    }
    *source.target = value;
  }
  return unsettled;
}

// Looks at the values last written, without evaluating anything. Numbers given directly are not
// among the sources and are not examined.
const Block* Signals::findNonFinite() const {
  for (const std::vector<Source>& stage : sources_) {
    for (const Source& source : stage) {
      if (!std::isfinite(*source.target)) {
        return source.actuator;
      }
    }
  }
  return nullptr;
}

}  // namespace host
