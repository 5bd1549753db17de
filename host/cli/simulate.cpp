#include <unistd.h>

#include "host/cli/commands.h"
#include "host/cli/output.h"
#include "host/cli/progress.h"
#include "host/cli/stops.h"
#include "host/cli/viewer_log.h"
#include "host/simulation/simulation.h"

namespace host {

void simulateCommand(const Arguments& arguments) {
  const auto model = Model::load(arguments.input);
  // From the compile on, a request to stop ends the run at the next output time, so that the rows and the viewer's
  // record end at one step. Until then there is nothing to keep, and it ends the program at once.
  stopAtSteps();
  ViewerLog viewer(*model, arguments.viewer, "VisDuringSimulation");
  Simulation run(*model);
  viewer.keep();

  Progress progress(model->solver().stop);
  const bool showsProgress = Progress::wanted();
  run.onStep = [&](double time) {
    viewer.keep();
    if (showsProgress) {
      progress.update(time);
    }
  };
  const bool rowsShareTerminal = !arguments.out && isatty(STDOUT_FILENO) != 0;

  Output output(arguments.out);
  CsvWriter csv(output, run.columnNames());
  do {
    if (rowsShareTerminal) {
      progress.erase();
    }
    csv.writeRow(run.row());
    if (stopRequested()) {
      throw errorAt(run.row().front(), "The run was interrupted");
    }
  } while (run.advance());

  run.finish();
  output.close();
  viewer.close();
}

}  // namespace host
