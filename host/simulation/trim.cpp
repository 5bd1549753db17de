#include "host/simulation/trim.h"

#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <optional>

#include "host/diagram/matrix_text.h"
#include "host/diagram/model.h"
#include "host/simulation/system.h"

namespace host {
namespace {

using Vector = Eigen::VectorXd;

constexpr int kMaxIterations = 200;
constexpr int kMaxHalvings = 30;

/// An equilibrium's residual is below this, relative to max(1, the residual of the drawn pose).
constexpr double kTolerance = 1e-9;

constexpr double kPerturbation = 1e-6;
/// Pivots below this share of the largest are the noise of the differences.
constexpr double kRankThreshold = 1e-9;

/// No state moves further in the first step, which keeps an angle with the nearest equilibrium.
constexpr double kFirstReach = 0.5;

/// Where the search gets stuck, it starts again after letting the machine fall, each time by two more Euler steps.
constexpr int kMaxRestarts = 8;
constexpr double kFallStep = 0.05;

struct Point {
  Vector state;
  Vector residual;  ///< the state's derivatives, then the constraints' residuals
};

Point pointAt(System& system, const Vector& state) {
  std::ranges::copy(state, system.states().begin());
  system.minorPass(0);
  const std::span<const double> derivatives = system.derivatives();
  std::vector<double> residual(derivatives.begin(), derivatives.end());
  for (const auto& machine : system.engine().machines()) {
    for (const std::span<const double> port : machine->residualPorts) {
      residual.insert(residual.end(), port.begin(), port.end());
    }
  }
  return {state, Vector::Map(residual.data(), std::ssize(residual))};
}

/// Nothing where the engine fails, which rules out this state only.
std::optional<Point> tryPointAt(System& system, const Vector& state) {
  try {
    Point point = pointAt(system, state);
    return point.residual.allFinite() ? std::optional(std::move(point)) : std::nullopt;
  } catch (const Error&) {
    return std::nullopt;
  }
}

/// Central differences, or one-sided ones next to a state that the engine refuses.
Eigen::MatrixXd jacobianAt(System& system, const Point& point) {
  Eigen::MatrixXd jacobian = Eigen::MatrixXd::Zero(point.residual.size(), point.state.size());
  for (Eigen::Index j = 0; j < point.state.size(); ++j) {
    const Vector change = Vector::Unit(point.state.size(), j) * kPerturbation * std::max(1.0, std::abs(point.state[j]));
    const Point above = tryPointAt(system, point.state + change).value_or(point);
    const Point below = tryPointAt(system, point.state - change).value_or(point);
    if (above.state[j] != below.state[j]) {
      jacobian.col(j) = (above.residual - below.residual) / (above.state[j] - below.state[j]);
    }
  }
  return jacobian;
}

Vector leastNormStep(System& system, const Point& point) {
  Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> factors;
  factors.setThreshold(kRankThreshold);
  return -factors.compute(jacobianAt(system, point)).solve(point.residual);
}

/// Halves the step until it lowers the residual.
std::optional<Point> descend(System& system, const Point& from, Vector step) {
  for (int halving = 0; halving < kMaxHalvings; ++halving, step /= 2) {
    std::optional<Point> point = tryPointAt(system, from.state + step);
    if (point && point->residual.norm() < from.residual.norm()) {
      return point;
    }
  }
  return std::nullopt;
}

/// Damped Gauss-Newton, for as long as it gains anything.
Point search(System& system, Point point) {
  double reach = kFirstReach;
  for (int iteration = 0; iteration < kMaxIterations && point.state.size() > 0; ++iteration) {
    Vector step = leastNormStep(system, point);
    const double length = step.lpNorm<Eigen::Infinity>();
    if (length > reach) {
      step *= reach / length;
    }
    std::optional<Point> next = descend(system, point, step);
    if (!next) {
      break;
    }
    const double moved = (next->state - point.state).lpNorm<Eigen::Infinity>();
    point = std::move(*next);
    reach = std::max(kFirstReach, 2 * moved);
    if (moved <= std::numeric_limits<double>::epsilon()) {
      break;
    }
  }
  return point;
}

/// Moves towards lower energy. That leads out of poses where the residual is stationary without being zero, such as
/// that of a level pendulum.
Point fall(System& system, Point point) {
  for (int step = 0; step < 2; ++step) {
    point = tryPointAt(system, point.state + kFallStep * point.residual.head(point.state.size())).value_or(point);
  }
  return point;
}

}  // namespace

Equilibrium trim(Model& model) {
  System system(model, Analysis::kTrimming);
  system.majorPass(0);
  Point start = pointAt(system, Vector::Map(system.states().data(), std::ssize(system.states())));
  const double tolerance = kTolerance * std::max(1.0, start.residual.norm());

  Point found = search(system, start);
  for (int restart = 0; restart < kMaxRestarts && !(found.residual.norm() <= tolerance); ++restart) {
    start = fall(system, std::move(start));
    found = search(system, start);
  }
  if (!(found.residual.norm() <= tolerance)) {
    throw Error("No equilibrium was found: a residual of " + formatNumber(found.residual.norm()) + " remains.");
  }

  std::ranges::copy(found.state, system.states().begin());
  system.majorPass(0);
  Equilibrium equilibrium{system.columnNames()};
  equilibrium.row.resize(equilibrium.columnNames.size());
  system.readRow(equilibrium.row);
  system.finish();
  return equilibrium;
}

}  // namespace host
