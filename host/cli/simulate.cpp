#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

#include "host/cli/commands.h"
#include "host/cli/output.h"
#include "host/cli/progress.h"
#include "host/cli/stops.h"
#include "host/cli/viewer_log.h"
#include "host/simulation/simulation.h"

namespace host {
namespace {

/// Ends a run at the step where a request to stop finds it.
struct StopAtStep {};

/// Puts the outputs of a stopped run in place, and says where the run ended and which output could not be written.
[[noreturn]] void endStopped(double time, Output& rows, ViewerLog& viewer) {
  std::vector<WBError> entries = errorAt(time, "The run was interrupted").entries();
  try {
    rows.close();
    viewer.closeFile();
  } catch (const Error& failure) {
    entries.insert(entries.end(), failure.entries().begin(), failure.entries().end());
  }
  throw Error(std::move(entries));
}

}  // namespace

void simulateCommand(const Arguments& arguments) {
  const auto model = Model::load(arguments.input);
  // From the compile on, a request to stop ends the run at the step where it arrives. Until then there is nothing to
  // keep, and it ends the program at once.
  stopAtSteps();
  ViewerLog viewer(*model, arguments.viewer, "VisDuringSimulation");
  std::optional<Simulation> run(std::in_place, *model);
  viewer.keep();

  Progress progress(model->solver().stop);
  const bool showsProgress = Progress::wanted();
  run->onStep = [&](double time) {
    viewer.keep();
    // The rows and the viewer's record end at one time, that of the last row: the frames past it are taken back.
    if (stopRequested()) {
      viewer.takeBackKept();
      throw StopAtStep{};
    }
    if (showsProgress) {
      progress.update(time);
    }
  };
  const bool rowsShareTerminal = !arguments.out && isatty(STDOUT_FILENO) != 0;

  Output output(arguments.out);
  CsvWriter csv(output, run->columnNames());
  bool stopped = false;
  try {
    do {
      if (rowsShareTerminal) {
        progress.erase();
      }
      viewer.writeKept();
      csv.writeRow(run->row());
      stopped = stopRequested();
    } while (!stopped && run->advance());
  } catch (const StopAtStep&) {
    stopped = true;
  }
  if (stopped) {
    const double time = run->row().front();
    // The viewer hears the run end before its record is put in place.
    run.reset();
    endStopped(time, output, viewer);
  }

  run->finish();
  output.close();
  viewer.close();
}

}  // namespace host
