#include "host/simulation/simulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/diagram/model.h"

namespace host {
namespace {

constexpr double kUnbounded = std::numeric_limits<double>::infinity();

/// The first step after a change of modes. A joint that breaks away has no zero crossing to guard it, and a long
/// step could lock it again while it moves.
constexpr double kRestartStep = 1e-6;

constexpr double kCrossingTolerance = 1e-10;

/// A step grows by up to this share of itself rather than leave a sliver before an output time.
constexpr double kStretch = 1e-6;

/// Below this, relative to max(1, t), a step no longer moves time on.
constexpr double kSmallestStep = 4 * std::numeric_limits<double>::epsilon();

bool hasDiscreteStates(const std::unique_ptr<MachineBlocks>& machine) {
  return machine->kinematic.bench.sizes.discreteStates > 0;
}

}  // namespace

Simulation::Simulation(Model& model)
    : settings_(model.solver()),
      system_(std::in_place, model, Analysis::kSimulation),
      integrator_(Integrator::create(*system_, settings_)),
      end_(system_->states().size()),
      restartStep_(kUnbounded),
      columnNames_(system_->columnNames()),
      row_(columnNames_.size()) {
  // A machine in kinematics keeps its step also beside one that is integrated.
  if (settings_.step && std::ranges::any_of(system_->engine().machines(), hasDiscreteStates)) {
    settings_.maxStep = std::min(*settings_.step, settings_.maxStep.value_or(kUnbounded));
  }
  start_.state = start_.derivatives = end_;
  arrive(0);
  system_->readRow(row_);
}

template <class Work>
void Simulation::endingOnError(Work work) {
  if (!system_) {
    throw Error("The run has ended.");
  }
  try {
    work();
  } catch (...) {
    system_.reset();
    throw;
  }
}

bool Simulation::advance() {
  if (time() >= settings_.stop) {
    return false;
  }
  if (paused_) {
    throw Error("The run is paused.");
  }
  endingOnError([this] {
    const double limit = outputTime(++outputIndex_);
    while (time() < limit) {
      arrive(end_.empty() ? jumpTowards(limit) : integrateTowards(limit));
      if (onStep) {
        onStep(time());
      }
    }
    system_->readRow(row_);
  });
  return true;
}

void Simulation::pause() { setPaused(true); }

void Simulation::resume() { setPaused(false); }

void Simulation::setPaused(bool paused) {
  if (paused != paused_) {
    endingOnError([&] { system_->changeStatus(paused ? SimStatusChange::kPause : SimStatusChange::kContinue); });
    paused_ = paused;
  }
}

void Simulation::finish() {
  if (system_) {
    endingOnError([this] { system_->finish(); });
    system_.reset();
  }
}

/// The multiples of the output step, and last the stop time.
double Simulation::outputTime(long long index) const {
  const double time = withoutRoundingNoise(static_cast<double>(index) * settings_.outputStep);
  return time < settings_.stop - kStretch * std::min(settings_.outputStep, settings_.stop) ? time : settings_.stop;
}

/// Where a step of at most about `size` ends, if it is not to pass `limit`.
double Simulation::stepEnd(double size, double limit) const {
  if (time() + size * (1 + kStretch) >= limit) {
    return limit;
  }
  if (size < kSmallestStep * std::max(1.0, time())) {
    throw errorAt(time(), "The step size has shrunk to nothing");
  }
  return time() + size;
}

/// Makes one accepted step, leaves its projected result in the system, and gives its end time.
double Simulation::integrateTowards(double limit) {
  const double longest = std::min(settings_.maxStep.value_or(kUnbounded), restartStep_);
  double end = 0;
  do {
    end = stepEnd(std::min(integrator_->preferredStep(), longest), limit);
  } while (!integrator_->tryStep(start_, end - time(), end_));
  if (!allFinite(end_)) {
    throw errorAt(end, "The state is not finite");
  }

  if (integrator_->watch.crossed()) {
    end = locateCrossing(end);
  }

  std::ranges::copy(end_, system_->states().begin());
  system_->project(end);
  restartStep_ *= 2;
  return end;
}

/// Bisects for the longest step that stays clear of the crossing, and ends it just past there. Should only a stage have
/// crossed, and not the result, the next step starts much nearer and finds it.
double Simulation::locateCrossing(double end) {
  double before = time();
  while (end - before > std::max(kCrossingTolerance, kSmallestStep * end)) {
    const double middle = (before + end) / 2;
    integrator_->step(start_, middle - time(), end_);
    (integrator_->watch.crossed() ? end : before) = middle;
  }

  // The last sliver is an Euler step, which takes nothing from the far side of the crossing.
  integrator_->step(start_, before - time(), end_);
  std::ranges::transform(end_, system_->derivatives(), end_.begin(),
                         [&](double state, double rate) { return state + (end - before) * rate; });
  integrator_->evaluate(end, end_);
  return end;
}

/// The step of a model without continuous states, which has nothing to integrate.
double Simulation::jumpTowards(double limit) {
  const double end = stepEnd(settings_.step.value_or(settings_.maxStep.value_or(kUnbounded)), limit);

  // Kinematics solves its constraints in every pass. A fully driven machine has its own checked by the projection.
  if (!std::ranges::all_of(system_->engine().machines(), hasDiscreteStates)) {
    system_->minorPass(end);
    system_->project(end);
  }
  return end;
}

/// Makes the major pass at the system's state, from which the next step starts.
void Simulation::arrive(double time) {
  if (system_->majorPass(time)) {
    restartStep_ = kRestartStep;
  }
  system_->updateDiscreteStates();

  start_.time = time;
  std::ranges::copy(system_->states(), start_.state.begin());
  std::ranges::copy(system_->derivatives(), start_.derivatives.begin());
  if (!allFinite(start_.state) || !allFinite(start_.derivatives)) {
    throw errorAt(time, "The state or its derivative is not finite");
  }
  integrator_->watch.anchor();
}

}  // namespace host
