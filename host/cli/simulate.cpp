#include <unistd.h>

#include <csignal>

#include "host/cli/commands.h"
#include "host/cli/output.h"
#include "host/cli/progress.h"
#include "host/cli/viewer_log.h"
#include "host/simulation/simulation.h"

namespace host {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void noteInterruption(int /*signal*/) { interrupted = 1; }

/// A signal that the program was started to ignore, as under `nohup` or in a job in the background, stays ignored.
void catchUnlessIgnored(int signal, const struct sigaction& action) {
  struct sigaction current{};
  if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
    sigaction(signal, &action, nullptr);
  }
}

/// From here on, an interruption, a request to stop or the loss of the terminal ends the run as a failure does, so
/// that what it has written is kept. A second interruption from the keyboard ends the program at once.
/// A write that waits on a slow reader goes on once the signal has been noted: the request is to stop, not to lose
/// what was being written.
void catchInterruptions() {
  struct sigaction action{};
  action.sa_handler = noteInterruption;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  catchUnlessIgnored(SIGTERM, action);
  catchUnlessIgnored(SIGHUP, action);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  catchUnlessIgnored(SIGINT, action);
}

}  // namespace

void simulateCommand(const Arguments& arguments) {
  const auto model = Model::load(arguments.input);
  ViewerLog viewer(*model, arguments.viewer, "VisDuringSimulation");
  Simulation run(*model);
  viewer.keep();

  Progress progress(model->solver().stop);
  const bool showsProgress = Progress::wanted();
  run.onStep = [&](double time) {
    viewer.keep();
    if (interrupted != 0) {
      throw errorAt(time, "The run was interrupted");
    }
    if (showsProgress) {
      progress.update(time);
    }
  };
  catchInterruptions();
  const bool rowsShareTerminal = !arguments.out && isatty(STDOUT_FILENO) != 0;

  Output output(arguments.out);
  CsvWriter csv(output, run.columnNames());
  do {
    if (rowsShareTerminal) {
      progress.erase();
    }
    csv.writeRow(run.row());
  } while (run.advance());

  run.finish();
  output.close();
  viewer.close();
}

}  // namespace host
