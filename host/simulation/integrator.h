#pragma once

#include <memory>
#include <vector>

#include "host/diagram/solver_settings.h"
#include "host/simulation/system.h"

namespace host {

/// One Runge-Kutta step over a System. Its stages are minor passes, the last of them at the step's end time.
class Integrator {
 public:
  using State = std::vector<double>;

  /// Where a step begins.
  struct Start {
    double time = 0;
    State state;
    State derivatives;
  };

  static std::unique_ptr<Integrator> create(System& system, const SolverSettings& settings);
  virtual ~Integrator() = default;

  /// The size that the method would like for its next step.
  virtual double preferredStep() const = 0;
  /// Steps by `size` into `end`, and says whether the result is good enough. Either way it revises the preferred step.
  virtual bool tryStep(const Start& start, double size, State& end) = 0;
  /// Steps by `size` into `end` without judging the result, and leaves the system evaluated there.
  virtual void step(const Start& start, double size, State& end) = 0;
  /// Leaves the system evaluated at the `end` that tryStep has just given.
  virtual void evaluateEnd(double time, const State& end) = 0;
};

bool allFinite(std::span<const double> values);

}  // namespace host
