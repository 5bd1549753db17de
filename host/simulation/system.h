#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/diagram/compilation.h"
#include "host/diagram/error.h"
#include "host/simulation/engine.h"
#include "host/simulation/signals.h"

namespace host {

enum class Analysis { kSimulation, kLinearization, kTrimming };

/// A compiled and started model, seen as a dynamical system: states go in, derivatives and columns come out.
/// Nothing here allocates after construction. Destruction terminates the engine blocks and ends the compile.
class System {
 public:
  /// Refuses a trimming machine unless the analysis is trimming, and any other machine if it is.
  System(Model& model, Analysis analysis);

  Engine& engine() { return engine_; }
  const Signals& signals() const { return signals_; }
  Compilation& compilation() { return compilation_; }

  double time() const { return compilation_.bench.time; }
  /// The continuous states of all machines. Write a trial state here before a pass; read it back after a projection
  /// and after the first pass, which assembles the machines.
  std::span<double> states() { return engine_.states(); }

  /// A trial evaluation, which leaves no trace in modes or the viewer.
  void minorPass(double time);
  /// An evaluation at an accepted state. It is repeated while it changes modes; says whether it did.
  bool majorPass(double time);

  // These build on the last pass.

  std::span<const double> derivatives();
  std::span<const double> zeroCrossings();
  /// Moves the states back onto the constraints. The last pass must have been made at `time`.
  void project(double time);
  void updateDiscreteStates();

  /// "time", and then the sensors' columns.
  std::vector<std::string> columnNames() const;
  /// Fills one value for each column name.
  void readRow(std::span<double> row) const;

  void changeStatus(SimStatusChange status);
  /// Terminates the engine blocks and ends the compile, and throws what errors that gives.
  void finish();

 private:
  void pass(double time, bool major);
  void callEach(EngineBlock MachineBlocks::* block, EngineBlock::Callback callback);
  void settleForces();

  Compilation compilation_;
  Signals signals_;
  Engine engine_;
  std::vector<int32_t> previousModes_;
  bool projecting_;
};

/// Rounds to the digits that a double holds for certain, so that three steps of 0.1 end at 0.3.
double withoutRoundingNoise(double value);
/// An error of the run at a time, which is given as the output times are, without the rounding of the steps.
Error errorAt(double time, const std::string& what, std::vector<std::string> blocks = {});

}  // namespace host
