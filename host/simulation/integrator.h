#pragma once

#include <memory>
#include <vector>

#include "host/diagram/solver_settings.h"
#include "host/simulation/crossing_watch.h"
#include "host/simulation/system.h"

namespace host {

/// One Runge-Kutta step over a System. Its stages are minor passes, the last of them at the step's end time. Where
/// there are zero-crossing functions, the system is left evaluated at the step's result.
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
  /// Steps by `size` into `end` without judging the result.
  virtual void step(const Start& start, double size, State& end) = 0;

  /// A minor pass at the given state.
  void evaluate(double time, const State& state);

  /// Tells of the latest step.
  CrossingWatch watch;

 protected:
  explicit Integrator(System& system) : watch(system), system_(system) {}

  /// The system as Odeint calls it.
  auto rightHandSide() {
    return [this](const State& state, State& derivatives, double time) {
      evaluate(time, state);
      std::ranges::copy(system_.derivatives(), derivatives.begin());
    };
  }

 private:
  System& system_;
};

bool allFinite(std::span<const double> values);

}  // namespace host
