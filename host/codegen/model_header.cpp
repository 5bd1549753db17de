/*
 * Builds the text of a C header from what the engine's kinematic blocks have recorded about their
 * machines. Fixed declarations come first, then one parameter array for each machine, the table of
 * machines, and the tables of sensors and actuators. A machine's key, read from its
 * code-generation settings, ties its pieces together: it ends the name of its parameter array and
 * of the function that gets its mechanism.
 */
#include "host/codegen/model_header.h"

#include <algorithm>
#include <map>

#include "common/text/c_literals.h"
#include "host/diagram/error.h"

namespace host {
namespace {

// The include guard opened here is closed at the end of `modelHeader`. `RT_GRAVITY` shares its
// value with `RT_NUM_STAGES`, so it marks a signal without lengthening the width arrays.
constexpr const char* kDeclarations = R"(/* The machines of one model, with its parameter values and its signals. */
#ifndef rt_model_h
#define rt_model_h

#include "rt_mechanism.h"

/* A machine runs in three stages, each with a vector of inputs and a vector of outputs. An input of the "stage"
 * RT_GRAVITY is a component of the machine's gravity, where that is a signal. */
enum { RT_KINEMATIC, RT_DYNAMIC, RT_EVENT, RT_NUM_STAGES, RT_GRAVITY = RT_NUM_STAGES };

typedef struct {
    const char_t *key;
    Mechanism *(*getMechanism)(void);
    int32_t numParameters;
    const real_t *parameters;
    real_t gravity[3]; /* in m/s^2; zeros where gravity is a signal, which sets them */
    real_t gravityUnit; /* of the gravity's values and signal, in m/s^2 */
    int32_t inputWidths[RT_NUM_STAGES];
    int32_t outputWidths[RT_NUM_STAGES];
} ModelMachine;

/* Where one value of a sensor or of an actuator lies. */
typedef struct {
    const char_t *name;
    int32_t machine;
    int32_t stage;
    int32_t offset;
} ModelSignal;
)";

constexpr std::size_t kValuesPerLine = 6;

// Eight values give six on the first line and two on the next: the break comes before index 6,
// after the comma.
template <class Values, class Format>
std::string braced(const Values& values, Format format) {
  std::string text = "{";
  for (std::size_t i = 0; i < values.size(); ++i) {
    text += (i == 0 ? "" : i % kValuesPerLine == 0 ? ",\n    " : ", ") + format(values[i]);
  }
  return text + "}";
}

std::string integers(const PerStage& values) {
  return braced(values, [](int value) { return std::to_string(value); });
}

/// An entry that the kinematic block has written to one of its lists.
template <class Entry>
const Entry& entryOf(const MachineBlocks& machine, const std::vector<Entry>& list, const char* name) {
  // The name must match exactly, and the first entry that has it is taken.
  const auto found = std::ranges::find(list, name, &Entry::name);
  if (found == list.end()) {
    throw Error("The engine gave no " + inQuotes(name) + ".", {machine.description.rootGround->fullName()});
  }
  return *found;
}

// The key must be fit for use inside a C identifier, and must differ between machines, or the
// header would define one array twice.
std::string keyOf(const MachineBlocks& machine) {
  return std::get<std::string>(entryOf(machine, machine.kinematic.bench.codeGenSettings, "CodeGenID").value);
}

// The result is a view of the block's own record, not a copy, so the block must outlive it. Only
// the first dimension is read as the count.
std::span<const double> parametersOf(const MachineBlocks& machine) {
  const auto& parameter = entryOf(machine, machine.kinematic.bench.runtimeParameters, "TorvaneRuntimeParameters");
  return {parameter.data, static_cast<std::size_t>(*parameter.dimensions)};
}

// Gives one initializer of `rt_machines`. C matches the values to the fields of `ModelMachine` by
// position, so a change to that struct in `kDeclarations` must be made here too.
std::string machineRow(const MachineBlocks& machine) {
  const MachineDescription& description = machine.description;
  const std::string key = keyOf(machine);
  // As in a hosted run, a gravity that is a signal is zero until the signal gives it.
  const bool isSignal = description.environment != nullptr && description.environment->isOn("GravityAsSignal");
  // A value of -981 with a conversion of 0.01 is written as -9.81. The conversion itself is
  // written even where gravity is a signal, since the signal's values need it.
  const auto inSI = [&](double value) {
    return common::cShortNumber(isSignal ? 0.0 : value * description.gravityConversion);
  };
  return "    {" + common::cString(key) + ", rt_get_mechanism_" + key + ", " +
         std::to_string(parametersOf(machine).size()) + ", rt_parameters_" + key + ",\n     " +
         braced(description.gravity, inSI) + ", " + common::cShortNumber(description.gravityConversion) + ", " +
         integers(description.inputWidths) + ", " + integers(description.outputWidths) + "},\n";
}

std::string signalTable(const std::string& name, const std::vector<Channel>& channels) {
  // The channel's stage is the index into this list, so the order must follow the numbering of the
  // stages.
  constexpr const char* kStageNames[kStageCount] = {"RT_KINEMATIC", "RT_DYNAMIC", "RT_EVENT"};
  std::string text = "static const ModelSignal " + name + "[] = {\n";
  // A machine's gravity signal is its three components, in order.
  std::map<std::size_t, int> gravityComponents;
  // For a gravity channel the offset is only a marker, so a count kept for each machine takes its
  // place. It starts at 0: the three channels of one machine get 0, 1 and 2, and those of the next
  // start at 0 again.
  for (const Channel& channel : channels) {
    const bool isGravity = channel.offset == Channel::kGravity;
    text += "    {" + common::cString(channel.name) + ", " + std::to_string(channel.machine) + ", " +
            (isGravity ? "RT_GRAVITY" : kStageNames[channel.stage]) + ", " +
            std::to_string(isGravity ? gravityComponents[channel.machine]++ : channel.offset) + "},\n";
  }
  // The closing row also keeps the array from being empty where the model has no such signals.
  return text + "    {0, 0, 0, 0}\n};\n";
}

}  // namespace

std::string modelHeader(const Engine& engine, const Signals& signals) {
  std::string text = kDeclarations;
  std::string rows;
  // The arrays go straight into the text while the rows are set aside, because C needs each array
  // declared before the table that points to it.
  for (const auto& machine : engine.machines()) {
    text += "\nstatic const real_t rt_parameters_" + keyOf(*machine) +
            "[] = " + braced(parametersOf(*machine), common::cShortNumber) + ";\n";
    rows += machineRow(*machine);
  }
  text += "\nenum { RT_NUM_MACHINES = " + std::to_string(engine.machines().size()) + " };\n";
  text += "static const ModelMachine rt_machines[RT_NUM_MACHINES] = {\n" + rows + "};\n";
  text += "\n/* Both lists are in the order of the model file, and end with a null name. */\n";
  text += signalTable("rt_sensors", signals.columns()) + signalTable("rt_actuators", signals.inputs());
  return text + "\n#endif /* rt_model_h */\n";
}

}  // namespace host
