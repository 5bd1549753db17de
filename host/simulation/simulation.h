#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/simulation/integrator.h"
#include "host/simulation/system.h"

namespace host {

/// One run of a model through time.
///
///   Simulation run(model);
///   do {
///     use(run.row());
///   } while (run.advance());
///   run.finish();
///
/// An error ends the run, and so does destruction. The model must outlive it. Stepping allocates no memory.
class Simulation {
 public:
  /// Compiles the model and assembles its machines at time 0, which is the first output time.
  explicit Simulation(Model& model);

  /// "time", and then the sensors' columns in file order.
  const std::vector<std::string>& columnNames() const { return columnNames_; }
  /// The columns at the latest output time.
  std::span<const double> row() const { return row_; }
  double time() const { return start_.time; }
  /// The continuous states of all machines; zero is the drawn pose.
  std::span<const double> states() const { return start_.state; }

  /// Runs to the next output time. Does nothing and gives false once the stop time is reached.
  bool advance();

  /// Tell the engine blocks, and through them the viewer. A paused run cannot advance.
  void pause();
  void resume();

  /// Ends the run where it stands, and throws what errors that gives.
  void finish();

  /// Called after each step, with the time reached.
  std::function<void(double time)> onStep;

 private:
  template <class Work>
  void endingOnError(Work work);
  void setPaused(bool paused);

  double outputTime(long long index) const;
  double stepEnd(double size, double limit) const;
  double integrateTowards(double limit);
  double locateCrossing(double end);
  double jumpTowards(double limit);
  void arrive(double time);

  SolverSettings settings_;
  std::optional<System> system_;  ///< none once the run has ended
  std::unique_ptr<Integrator> integrator_;
  Integrator::Start start_;  ///< the last major pass
  Integrator::State end_;
  double restartStep_;  ///< bounds the steps that follow a change of modes
  long long outputIndex_ = 0;
  bool paused_ = false;
  std::vector<std::string> columnNames_;
  std::vector<double> row_;
};

}  // namespace host
