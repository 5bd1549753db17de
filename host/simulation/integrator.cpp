#include "host/simulation/integrator.h"

#include <algorithm>
#include <boost/numeric/odeint/stepper/controlled_runge_kutta.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta4.hpp>
#include <boost/numeric/odeint/stepper/runge_kutta_dopri5.hpp>
#include <cmath>

namespace host {
namespace {

namespace odeint = boost::numeric::odeint;

/// The classical method of order four, with a fixed step.
class Rk4 final : public Integrator {
 public:
  Rk4(System& system, double step) : Integrator(system), step_(step) {}

  double preferredStep() const override { return step_; }

  bool tryStep(const Start& start, double size, State& end) override {
    step(start, size, end);
    return true;
  }

  void step(const Start& start, double size, State& end) override {
    watch.beginStep();
    stepper_.do_step(rightHandSide(), start.state, start.derivatives, start.time, end, size);
    if (watch.active()) {
      evaluate(start.time + size, end);
    }
  }

 private:
  double step_;
  odeint::runge_kutta4<State> stepper_;
};

/// The Dormand-Prince pair of orders five and four, with error control. Its last stage is the step's result.
class Dopri5 final : public Integrator {
 public:
  Dopri5(System& system, const SolverSettings& settings)
      : Integrator(system),
        // The error is measured against the states alone, not also against their change over the step.
        stepper_(Controlled::error_checker_type(settings.absoluteTolerance, settings.relativeTolerance, 1, 0)),
        endDerivatives_(system.states().size()) {}

  double preferredStep() const override { return preferred_; }

  bool tryStep(const Start& start, double size, State& end) override {
    watch.beginStep();
    double time = start.time;
    double next = size;
    const bool accepted = stepper_.try_step(rightHandSide(), start.state, start.derivatives, time, end, endDerivatives_,
                                            next) == odeint::success;
    if (!allFinite(end) || !allFinite(endDerivatives_)) {
      // The error estimate says nothing then.
      preferred_ = size * kRetreat;
      return false;
    }
    // A step that was cut short to land somewhere says little about a longer one.
    preferred_ = accepted ? std::max(next, preferred_) : next;
    return accepted;
  }

  void step(const Start& start, double size, State& end) override {
    watch.beginStep();
    stepper_.stepper().do_step(rightHandSide(), start.state, start.derivatives, start.time, end, endDerivatives_, size);
  }

 private:
  using Controlled = odeint::controlled_runge_kutta<odeint::runge_kutta_dopri5<State>>;

  static constexpr double kFirstStep = 1e-4;
  static constexpr double kRetreat = 0.2;

  Controlled stepper_;
  State endDerivatives_;
  double preferred_ = kFirstStep;
};

}  // namespace

std::unique_ptr<Integrator> Integrator::create(System& system, const SolverSettings& settings) {
  if (settings.method == SolverMethod::kRk4) {
    return std::make_unique<Rk4>(system, *settings.step);
  }
  return std::make_unique<Dopri5>(system, settings);
}

void Integrator::evaluate(double time, const State& state) {
  std::ranges::copy(state, system_.states().begin());
  system_.minorPass(time);
  watch.sample();
}

bool allFinite(std::span<const double> values) {
  return std::ranges::all_of(values, [](double value) { return std::isfinite(value); });
}

}  // namespace host
