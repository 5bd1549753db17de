/*
 * Compiles a model for update and prints for each machine its states, cut joints, sensors and
 * actuators. The update gathers its findings into reports made of plain strings, so they stay
 * usable once the compilation is over, and text is written after that. States come from a separate
 * query and are matched to a machine by the full name of its root ground.
 */
#include <algorithm>
#include <map>

#include "common/text/printable.h"
#include "host/cli/commands.h"
#include "host/cli/output.h"
#include "host/cli/viewer_log.h"
#include "host/diagram/compilation.h"
#include "host/simulation/signals.h"

namespace host {
namespace {

using Lines = std::vector<std::string>;

struct Report {
  std::string rootGround;
  Lines cutJoints;
  Lines sensors;
  Lines actuators;
};

/// The machine's sensors or actuators in file order, each with the number of its values.
Lines listSignals(const MachineDescription& machine, const std::vector<SignalSlices>& signals) {
  // Serves for lookup alone: its order is that of block addresses, so the lines follow the
  // network's list instead.
  std::map<const Block*, int> widths;
  for (const SignalSlices& slices : signals) {
    // Widths of 2, 1 and 0 give "(3 values)".
    widths[slices.block] = slices.widths[kKinematic] + slices.widths[kDynamic] + slices.widths[kEvent];
  }
  Lines lines;
  for (const Block* block : machine.network->blocks) {
    if (const auto width = widths.find(block); width != widths.end()) {
      lines.push_back(block->fullName() + " (" + std::to_string(width->second) +
                      (width->second == 1 ? " value)" : " values)"));
    }
  }
  return lines;
}

Report reportOn(const MachineDescription& machine) {
  Report report{.rootGround = machine.rootGround->fullName(),
                .sensors = listSignals(machine, machine.sensors),
                .actuators = listSignals(machine, machine.actuators)};
  for (const Block* block : machine.network->blocks) {
    if (block->markedAsCut) {
      report.cutJoints.push_back(block->fullName());
    }
  }
  return report;
}

std::vector<Report> update(Model& model) {
  Compilation compilation(model, Compilation::Purpose::kUpdate);
  const Signals checked(compilation);
  std::vector<Report> reports;
  std::ranges::transform(compilation.machines(), std::back_inserter(reports), reportOn);
  compilation.end();
  return reports;
}

// An empty list still gets its title line, with a count of 0.
std::string section(const std::string& title, const Lines& lines) {
  std::string text = "  " + title + ": " + std::to_string(lines.size()) + '\n';
  for (const std::string& line : lines) {
    text += "    " + common::printable(line) + '\n';
  }
  return text;
}

}  // namespace

void checkCommand(const Arguments& arguments) {
  const auto model = Model::load(arguments.input);
  ViewerLog viewer(*model, arguments.viewer, "VisOnUpdateDiagram");
  model->setSwitch("ShowCutJoints", true);
  const std::vector<Report> reports = update(*model);

  std::map<std::string, Lines> states;
  for (auto& [ground, names] : stateNames(*model)) {
    states[ground] = std::move(names);
  }

  Output output;
  for (const Report& report : reports) {
    // A machine that has no entry in the map gets an empty list here, and so prints "states: 0".
    output.write("machine " + common::printable(report.rootGround) + '\n' +
                 section("states", states[report.rootGround]) + section("cut joints", report.cutJoints) +
                 section("sensors", report.sensors) + section("actuators", report.actuators));
  }
  // Throws if the results cannot be delivered, in which case the viewer's close below is not
  // reached.
  output.close();
  viewer.close();
}

}  // namespace host
