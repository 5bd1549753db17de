#include "host/simulation/trim.h"

#include <Eigen/Eigenvalues>
#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "host/diagram/matrix_text.h"
#include "host/diagram/model.h"
#include "host/simulation/system.h"

namespace host {
namespace {

using Vector = Eigen::VectorXd;

constexpr int kMaxIterations = 200;
constexpr int kMaxHalvings = 30;

/// An equilibrium's residual is below this, relative to max(1, the residual of the drawn pose), both in balanced units.
constexpr double kTolerance = 1e-9;

constexpr double kPerturbation = 1e-6;
/// Pivots below this share of the largest are the noise of the differences.
constexpr double kRankThreshold = 1e-9;

/// No state moves further in the first step, in balanced units, which keeps an angle with the nearest equilibrium.
constexpr double kFirstReach = 0.5;

/// Where the search gets stuck, it starts again after letting the machine fall, each time by two more Euler steps.
constexpr int kMaxRestarts = 8;
constexpr double kFallStep = 0.05;
/// How far, in its own unit, the coordinate that accelerates most moves in the two steps of a fall that takes its time
/// from the machine: what the fixed step gives a pendulum of a metre under the Earth's gravity.
constexpr double kFallReach = kFallStep * kFallStep * 9.81;
/// The fall that tells how the potential bends is this much shorter, so that it sees the bend at the drawn pose.
constexpr double kBendShare = 16;

/// How far a step may move the loops' residuals from their linear model, against the changes it makes in them.
constexpr double kLinearDeparture = 0.1;
/// The rounding of a residual, relative to its size.
constexpr double kRounding = 64 * std::numeric_limits<double>::epsilon();

/// A descent from the drawn pose searches after each stage of falls from rest.
constexpr int kDescentStages = 12;
constexpr int kFallsPerStage = 4;

/// A mode of the linear motion about an equilibrium grows where its rate exceeds this share of the largest rate.
constexpr double kGrowingRate = 1e-3;

/// Sweeps that balance the rows and columns of the Jacobian roughly.
constexpr int kBalancingSweeps = 20;
/// Entries of the roughly balanced Jacobian below this are the rounding of the differences.
constexpr double kBalancedEntry = 1e-8;

struct Point {
  Vector state;
  Vector residual;  ///< the state's derivatives, then the constraints' residuals
};

/// The units in which the search measures residuals and steps. The residual mixes accelerations, lengths, speeds and
/// pure numbers, in proportions that change with the size of the machine and with gravity; an unweighted norm lets the
/// largest kind rule the steps and the descent, and stalls where another kind still has to move. Weighting each
/// residual by `rows` and each state by `columns` (powers of two, which round nothing) makes every row of the Jacobian
/// and every column of about the same size, whatever the unit of length or of time.
struct Units {
  Vector rows;
  Vector columns;

  static Units plain(const Point& point) {
    return {Vector::Ones(point.residual.size()), Vector::Ones(point.state.size())};
  }
  double norm(const Vector& residual) const { return rows.cwiseProduct(residual).norm(); }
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

/// Alternately divides each row and each column of |J| by the square root of its largest entry, which brings every
/// row and column of the result near one. A row or column that is zero keeps its scale.
std::pair<Vector, Vector> roughBalance(const Eigen::MatrixXd& magnitudes) {
  Vector rows = Vector::Ones(magnitudes.rows());
  Vector columns = Vector::Ones(magnitudes.cols());
  for (int sweep = 0; sweep < kBalancingSweeps; ++sweep) {
    const Eigen::MatrixXd scaled = rows.asDiagonal() * magnitudes * columns.asDiagonal();
    for (Eigen::Index i = 0; i < rows.size(); ++i) {
      const double largest = scaled.row(i).maxCoeff();
      if (largest > 0) rows[i] /= std::sqrt(largest);
    }
    const Eigen::MatrixXd rescaled = rows.asDiagonal() * magnitudes * columns.asDiagonal();
    for (Eigen::Index j = 0; j < columns.size(); ++j) {
      const double largest = rescaled.col(j).maxCoeff();
      if (largest > 0) columns[j] /= std::sqrt(largest);
    }
  }
  return {rows, columns};
}

/// Scales for the rows and columns of the Jacobian that do not depend on the units of the residuals and states: the
/// least-squares fit of log|J(i, j)| by -(log rows(i) + log columns(j)) over the entries that are not the rounding of
/// the differences. A change of units multiplies J by diagonal matrices on either side, which the fit takes up
/// exactly, so that the balanced Jacobian, and every step and residual measured with it, stays the same; the rough
/// balance that picks the entries does not shift the fit. One factor is left free between rows and columns; the
/// largest column scale is set to one, so that the coordinates of largest reach, usually angles, keep their own unit.
Units balancedUnits(const Eigen::MatrixXd& jacobian) {
  const Eigen::MatrixXd magnitudes = jacobian.cwiseAbs();
  const auto [roughRows, roughColumns] = roughBalance(magnitudes);
  const Eigen::MatrixXd rough = roughRows.asDiagonal() * magnitudes * roughColumns.asDiagonal();
  // The fit's normal equations: one unknown for each row and column, joined wherever an entry is kept. Their least
  // solution is that of the fit, free only by one factor in each group of rows and columns that entries join.
  const Eigen::Index m = jacobian.rows(), n = jacobian.cols();
  Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(m + n, m + n);
  Vector logs = Vector::Zero(m + n);
  for (Eigen::Index j = 0; j < n; ++j) {
    for (Eigen::Index i = 0; i < m; ++i) {
      if (!(rough(i, j) > kBalancedEntry)) continue;
      const double logarithm = -std::log2(magnitudes(i, j));
      normal(i, i) += 1;
      normal(m + j, m + j) += 1;
      normal(i, m + j) += 1;
      normal(m + j, i) += 1;
      logs[i] += logarithm;
      logs[m + j] += logarithm;
    }
  }
  const Vector exponents = normal.completeOrthogonalDecomposition().solve(logs);
  const double gauge = n > 0 ? exponents.tail(n).maxCoeff() : 0.0;
  const auto powerOfTwo = [](double exponent) { return std::exp2(std::round(exponent)); };
  return {(exponents.head(m).array() + gauge).matrix().unaryExpr(powerOfTwo),
          (exponents.tail(n).array() - gauge).matrix().unaryExpr(powerOfTwo)};
}

/// A step of the search: the part that closes the loops' linear model, and the part along it.
struct Step {
  Vector closing;
  Vector along;
};

/// The least-norm step of the Gauss-Newton model at `point`, whose Jacobian it leaves in `jacobian`. The loops'
/// residuals come first: the step closes them as far as their linear model can, and among the steps that do, it takes
/// the least-norm one that best brings the derivatives to rest. A fit of all residuals at once would trade the loops
/// against the accelerations, and open them where the accelerations are large, which takes the machine off its
/// branch.
Step leastNormStep(System& system, const Point& point, const Units& units, Eigen::MatrixXd& jacobian) {
  jacobian = jacobianAt(system, point);
  const Eigen::Index states = point.state.size();
  const Eigen::Index loopRows = point.residual.size() - states;
  const Eigen::MatrixXd balanced = units.rows.asDiagonal() * jacobian * units.columns.asDiagonal();
  const Vector residual = units.rows.cwiseProduct(point.residual);

  Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> loops;
  loops.setThreshold(kRankThreshold);
  const Vector closing = loopRows > 0
                             ? Vector(-loops.compute(balanced.bottomRows(loopRows)).solve(residual.tail(loopRows)))
                             : Vector(Vector::Zero(states));
  // The motions that leave the loops' linear model where `closing` puts it.
  Eigen::MatrixXd free = Eigen::MatrixXd::Identity(states, states);
  if (loopRows > 0 && loops.rank() > 0) {
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> rows(balanced.bottomRows(loopRows).transpose());
    rows.setThreshold(kRankThreshold);
    const Eigen::MatrixXd q = rows.householderQ();
    free = q.rightCols(states - rows.rank());
  }
  Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> rest;
  rest.setThreshold(kRankThreshold);
  const Eigen::MatrixXd derivatives = balanced.topRows(states);
  const Vector along =
      free.cols() > 0
          ? Vector(free * rest.compute(derivatives * free).solve(-(residual.head(states) + derivatives * closing)))
          : Vector(Vector::Zero(states));
  return {units.columns.cwiseProduct(closing), units.columns.cwiseProduct(along)};
}

/// Whether the constraint residuals at `to` lie near where the Jacobian at `from` puts them. The loops of a machine
/// close on several branches, which only poses that leave them open join; a step that keeps the loops' residuals
/// near their linear model keeps close to the branch it starts on, and the search stays on the branch on which the
/// machine is drawn. Each row's departure from the model is measured against the change that a step of that length
/// could make in it, in the row's own unit and the states' balanced ones, so that the test is the same at every size:
/// a link that turns by an angle departs by about half that angle.
bool staysOnBranch(const Point& from, const Point& to, const Eigen::MatrixXd& jacobian, const Units& units) {
  const Eigen::Index states = from.state.size();
  const Eigen::Index rows = from.residual.size() - states;
  if (rows == 0) return true;
  const Vector step = to.state - from.state;
  const Eigen::MatrixXd loops = jacobian.bottomRows(rows);
  const Vector departure = to.residual.tail(rows) - from.residual.tail(rows) - loops * step;
  const Vector change =
      (loops * units.columns.asDiagonal()).rowwise().norm() * step.cwiseQuotient(units.columns).norm();
  const Vector rounding = kRounding * (from.residual.tail(rows).cwiseAbs() + to.residual.tail(rows).cwiseAbs());
  const Vector weights = units.rows.tail(rows);
  return weights.cwiseProduct(departure).norm() <=
         kLinearDeparture * weights.cwiseProduct(change).norm() + weights.cwiseProduct(rounding).norm();
}

/// Halves the step until it lowers the residual and keeps to the branch.
std::optional<Point> descend(System& system, const Point& from, Vector step, const Units& units,
                             const Eigen::MatrixXd& jacobian) {
  for (int halving = 0; halving < kMaxHalvings; ++halving, step /= 2) {
    std::optional<Point> point = tryPointAt(system, from.state + step);
    if (point && units.norm(point->residual) < units.norm(from.residual) &&
        staysOnBranch(from, *point, jacobian, units)) {
      return point;
    }
  }
  return std::nullopt;
}

/// Damped Gauss-Newton, for as long as it gains anything.
Point search(System& system, Point point, const Units& units) {
  double reach = kFirstReach;
  Eigen::MatrixXd jacobian;
  for (int iteration = 0; iteration < kMaxIterations && point.state.size() > 0; ++iteration) {
    const auto [closing, along] = leastNormStep(system, point, units, jacobian);
    // The reach holds back the motion along the loops, not their closing, which is short where they stay closed.
    const double length = along.cwiseQuotient(units.columns).lpNorm<Eigen::Infinity>();
    const Vector step = closing + (length > reach ? reach / length : 1.0) * along;
    std::optional<Point> next = descend(system, point, step, units, jacobian);
    if (!next) {
      break;
    }
    const double moved = (next->state - point.state).cwiseQuotient(units.columns).lpNorm<Eigen::Infinity>();
    point = std::move(*next);
    reach = std::max(kFirstReach, 2 * moved);
    if (moved <= std::numeric_limits<double>::epsilon()) {
      break;
    }
  }
  return point;
}

/// Moves towards lower energy by Euler steps of `step`. That leads out of poses where the residual is stationary
/// without being zero, such as that of a level pendulum.
Point fall(System& system, Point point, double step) {
  for (int i = 0; i < 2; ++i) {
    point = tryPointAt(system, point.state + step * point.residual.head(point.state.size())).value_or(point);
  }
  return point;
}

/// A fall's step in the machine's own time: two steps from rest move the coordinate that accelerates most by
/// `kFallReach`, whatever the machine's size and gravity.
double fallStepOf(const Point& start) {
  const double fastest = start.residual.head(start.state.size()).lpNorm<Eigen::Infinity>();
  return fastest > 0 ? std::sqrt(kFallReach / fastest) : kFallStep;
}

/// Whether the machine, set at rest at the equilibrium `point` and nudged, moves away from it: whether the linear
/// motion along the loops' free motion has a mode that grows. Such a mode is a direction in which the potential
/// falls, so the equilibrium is no minimum. The linear motion is taken in the states' balanced units on both sides,
/// which changes its matrix by a similarity only, so that its rates, in the machine's own time, are the same in every
/// unit and whichever joint is cut. A mode counts where its rate stands clear of the rates' rounding, which the
/// differences leave near modes that neither grow nor swing, measured against the largest rate.
bool isUnstable(System& system, const Point& point, const Units& units) {
  const Eigen::MatrixXd jacobian = jacobianAt(system, point);
  const Eigen::Index states = point.state.size();
  const Eigen::Index loopRows = point.residual.size() - states;
  const Eigen::MatrixXd motion =
      units.columns.cwiseInverse().asDiagonal() * jacobian.topRows(states) * units.columns.asDiagonal();
  Eigen::MatrixXd free = Eigen::MatrixXd::Identity(states, states);
  if (loopRows > 0) {
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> rows(
        (units.rows.tail(loopRows).asDiagonal() * jacobian.bottomRows(loopRows) * units.columns.asDiagonal())
            .transpose());
    rows.setThreshold(kRankThreshold);
    const Eigen::MatrixXd q = rows.householderQ();
    free = q.rightCols(states - rows.rank());
  }
  if (free.cols() == 0) return false;
  const Eigen::MatrixXd restricted = free.transpose() * motion * free;
  const Eigen::VectorXcd modes = restricted.eigenvalues();
  const double largest = modes.cwiseAbs().maxCoeff();
  return (modes.real().array() > kGrowingRate * largest).any();
}

/// A way of searching: the units it measures in, and the step of its falls.
struct Searcher {
  Units units;
  double fallStep;
  Point start;
};

/// Searches from the start in each way in turn, and then from ever further falls, until a point meets
/// `isEquilibrium`. The first way is tried first at every start, so that where it finds an equilibrium the others
/// cost nothing; a later way is tried from the same start before any falls, which take the machine far.
///
/// A search can stall where the loops are closed and the accelerations, though not zero, are least nearby, short of
/// an equilibrium that lies further down. Where every search from the start has stalled, the first way falls on from
/// where it stalled least, towards that equilibrium. Where none is found, returns the point that came closest.
template <class Test>
Point searchWithFalls(System& system, std::vector<Searcher> searchers, const Test& isEquilibrium) {
  Point found = searchers.front().start;
  const Units& first = searchers.front().units;
  std::optional<Point> least;
  for (int restart = 0; restart <= kMaxRestarts; ++restart) {
    for (Searcher& searcher : searchers) {
      if (restart > 0) searcher.start = fall(system, std::move(searcher.start), searcher.fallStep);
      found = search(system, searcher.start, searcher.units);
      if (isEquilibrium(found)) return found;
      if (!least || first.norm(found.residual) < first.norm(least->residual)) least = found;
    }
  }
  Point from = *least;
  for (int restart = 0; restart < kMaxRestarts; ++restart) {
    from = fall(system, std::move(from), searchers.front().fallStep);
    found = search(system, from, first);
    if (isEquilibrium(found)) return found;
    if (first.norm(found.residual) < first.norm(least->residual)) least = found;
  }
  return *least;
}

/// A fall from rest and back to rest, in two Euler steps: the speeds that the first gives, then the positions that
/// those speeds reach in the second, with the speeds left at rest. The step is the one in which the coordinate that
/// accelerates most moves by `reach`. At rest only the entries that are speeds have derivatives, which tells them from
/// the positions whatever the state holds. Repeated, it slides the machine down its potential along its free motion,
/// each way weighted by the machine's own inertia, whichever joint is cut.
struct RestFall {
  Point moving;  ///< after the first step, with the speeds of the fall
  Point fallen;  ///< at rest, a second step on
};

std::optional<RestFall> restFall(System& system, const Point& from, double reach) {
  const Eigen::Index states = from.state.size();
  const Vector rates = from.residual.head(states);
  const double fastest = rates.lpNorm<Eigen::Infinity>();
  if (!(fastest > 0)) return std::nullopt;
  const double step = std::sqrt(reach / fastest);
  const Vector positions = (rates.array() == 0).cast<double>();
  std::optional<Point> moving = tryPointAt(system, from.state + step * rates);
  if (!moving) return std::nullopt;
  std::optional<Point> fallen =
      tryPointAt(system, from.state + step * positions.cwiseProduct(moving->residual.head(states)));
  if (!fallen) return std::nullopt;
  return RestFall{std::move(*moving), std::move(*fallen)};
}

/// Whether the potential bends upward along the fall of the machine let go at rest at `start`, so that the fall
/// heads into a minimum. Measured in the states' coordinates, the change of the accelerations along the fall holds
/// the coordinates' own curvature too, which changes with the cut; the part of the accelerations that the speeds of
/// the fall add is that curvature, and taking it off leaves a change that is the same whichever joint is cut: the
/// accelerations at rest a step on, less those with the speeds of the fall at the start.
bool fallsIntoAMinimum(System& system, const Point& start, const Units& units) {
  const Eigen::Index states = start.state.size();
  const Vector rates = start.residual.head(states);
  const std::optional<RestFall> fall = restFall(system, start, kFallReach / kBendShare);
  if (!fall) return false;
  const Vector speeds = (rates.array() != 0).cast<double>();
  const Vector change = speeds.cwiseProduct(fall->fallen.residual.head(states) - fall->moving.residual.head(states));
  const Vector weights = units.rows.head(states).cwiseAbs2();
  return change.dot(weights.cwiseProduct(rates)) < 0;
}

/// Slides the machine down from `from` by falls from rest, searching again after each few, until a search ends at an
/// equilibrium that is a minimum. Nothing where none is found.
template <class Test>
std::optional<Point> descendToMinimum(System& system, Point from, const Units& units, const Test& isEquilibrium) {
  for (int stage = 0; stage < kDescentStages; ++stage) {
    for (int i = 0; i < kFallsPerStage << (stage / 2); ++i) {
      std::optional<RestFall> fall = restFall(system, from, kFallReach);
      if (!fall) return std::nullopt;
      from = std::move(fall->fallen);
    }
    Point candidate = search(system, from, units);
    if (isEquilibrium(candidate) && !isUnstable(system, candidate, units)) return candidate;
  }
  return std::nullopt;
}

/// How many times a path may halve its step before it gives up at a pose where its coordinate cannot move.
constexpr int kPathHalvings = 12;
/// The longest step of a path in its coordinate, in balanced units: a small turn of a link, or this share of the
/// path where a coordinate that the units make long has far to go.
constexpr double kPathStep = 0.05;
constexpr double kPathSteps = 64;
constexpr int kClosingIterations = 10;
/// How near the end of a path comes to a pose that it reaches, in balanced units, as a share of the way it has come.
constexpr double kSamePose = 1e-6;

/// Where an equilibrium lies against the branch on which the machine is drawn.
enum class Branch { kDrawn, kOther, kUnknown };

/// The loops' position rows and the states that they move: those that the machine at rest does not move by itself.
/// At rest only the speeds have derivatives, and the rows that hold speeds change with them alone.
struct PositionLoops {
  std::vector<Eigen::Index> rows;     ///< into the loops' residuals
  std::vector<Eigen::Index> columns;  ///< into the states
};

PositionLoops positionLoopsAt(const Point& start, const Eigen::MatrixXd& jacobian) {
  const Eigen::Index states = start.state.size();
  PositionLoops loops;
  std::vector<Eigen::Index> speeds;
  for (Eigen::Index j = 0; j < states; ++j) (start.residual[j] == 0 ? loops.columns : speeds).push_back(j);
  for (Eigen::Index i = 0; i < start.residual.size() - states; ++i) {
    const bool holdsSpeeds = std::ranges::any_of(speeds, [&](Eigen::Index j) { return jacobian(states + i, j) != 0; });
    if (!holdsSpeeds) loops.rows.push_back(i);
  }
  return loops;
}

/// A configuration of a path: the state, and the balanced residuals of the loops' position rows there.
struct PathPoint {
  Vector state;
  Vector loops;
};

std::optional<PathPoint> pathPointAt(System& system, const Vector& state, const PositionLoops& loops,
                                     const Units& units) {
  const std::optional<Point> point = tryPointAt(system, state);
  if (!point) return std::nullopt;
  const Eigen::Index states = state.size();
  Vector residual(std::ssize(loops.rows));
  for (Eigen::Index r = 0; r < residual.size(); ++r) {
    const Eigen::Index row = states + loops.rows[r];
    residual[r] = units.rows[row] * point->residual[row];
  }
  return PathPoint{state, residual};
}

/// The balanced Jacobian of the loops' position rows in the balanced position states, by one-sided differences.
Eigen::MatrixXd pathJacobianAt(System& system, const PathPoint& point, const PositionLoops& loops, const Units& units) {
  Eigen::MatrixXd jacobian = Eigen::MatrixXd::Zero(point.loops.size(), std::ssize(loops.columns));
  for (Eigen::Index c = 0; c < jacobian.cols(); ++c) {
    const Eigen::Index j = loops.columns[c];
    Vector moved = point.state;
    moved[j] += kPerturbation * std::max(units.columns[j], std::abs(point.state[j]));
    const std::optional<PathPoint> next = pathPointAt(system, moved, loops, units);
    if (next) jacobian.col(c) = (next->loops - point.loops) / ((moved[j] - point.state[j]) / units.columns[j]);
  }
  return jacobian;
}

/// Turns the position state `free` from the drawn pose `start` to its value in `target`, closing the loops by the
/// other position states after each short step, each started on the tangent of the last. Nothing where a step cannot
/// close them, as at a pose where `free` stops and turns back.
std::optional<PathPoint> followPath(System& system, const Point& start, const Vector& target,
                                    const PositionLoops& loops, const Units& units, Eigen::Index free,
                                    double tolerance) {
  const Eigen::Index j = loops.columns[free];
  std::optional<PathPoint> at = pathPointAt(system, start.state, loops, units);
  if (!at) return std::nullopt;
  const auto move = [&](Vector& state, const Vector& change) {
    for (Eigen::Index c = 0, k = 0; c < std::ssize(loops.columns); ++c) {
      if (c != free) state[loops.columns[c]] += units.columns[loops.columns[c]] * change[k++];
    }
  };
  // The Jacobian of an earlier configuration closes the loops while it still can, which spares differences at every
  // step; where it no longer does, the one of the configuration reached takes its place.
  Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> dependent;
  dependent.setThreshold(kRankThreshold);
  Vector tangent;
  bool fresh = false;
  const auto renew = [&] {
    const Eigen::MatrixXd jacobian = pathJacobianAt(system, *at, loops, units);
    Eigen::MatrixXd others(jacobian.rows(), jacobian.cols() - 1);
    others << jacobian.leftCols(free), jacobian.rightCols(jacobian.cols() - free - 1);
    dependent.compute(others);
    // The motion of the others that keeps the loops' linear model where it is as `free` moves.
    tangent = dependent.solve(-jacobian.col(free));
    fresh = true;
  };
  renew();
  const double longest = std::max(kPathStep, std::abs(target[j] - at->state[j]) / units.columns[j] / kPathSteps);
  double step = longest;
  while (at->state[j] != target[j]) {
    std::optional<PathPoint> next;
    while (!next) {
      if (step < longest / (1 << kPathHalvings)) return std::nullopt;
      const double remaining = (target[j] - at->state[j]) / units.columns[j];
      const double length = std::clamp(remaining, -step, step);
      Vector state = at->state;
      state[j] = std::abs(remaining) <= step ? target[j] : state[j] + length * units.columns[j];
      move(state, length * tangent);
      std::optional<PathPoint> trial = pathPointAt(system, state, loops, units);
      for (int i = 0; trial && trial->loops.norm() > tolerance && i < kClosingIterations; ++i) {
        move(state, dependent.solve(-trial->loops));
        trial = pathPointAt(system, state, loops, units);
      }
      if (trial && trial->loops.norm() <= tolerance) {
        next = std::move(trial);
      } else if (!fresh) {
        renew();
      } else {
        step /= 2;
      }
    }
    at = std::move(next);
    fresh = false;
    step = std::min(longest, 2 * step);
  }
  return at;
}

/// Whether the equilibrium `found` lies on the branch of the drawn pose `start`: whether turning one position state
/// from the drawn pose to its value there, with the loops kept closed, reaches it. Each state is tried in turn, those
/// that move furthest first. A path that ends on another pose tells of another branch only where no other reaches
/// `found`; where every path stops short, or the loops leave more than one freedom, nothing is known. `ended` is
/// where a path that did not reach `found` ended.
template <class Test>
Branch branchOf(System& system, const Point& start, const Point& found, const Eigen::MatrixXd& jacobian,
                const Units& units, double tolerance, const Test& isEquilibrium, std::optional<PathPoint>& ended) {
  const PositionLoops loops = positionLoopsAt(start, jacobian);
  if (loops.rows.empty() || loops.columns.size() < 2) return Branch::kUnknown;
  Eigen::MatrixXd positions(std::ssize(loops.rows), std::ssize(loops.columns));
  const Eigen::Index states = start.state.size();
  for (Eigen::Index r = 0; r < positions.rows(); ++r) {
    for (Eigen::Index c = 0; c < positions.cols(); ++c) {
      positions(r, c) = units.rows[states + loops.rows[r]] * jacobian(states + loops.rows[r], loops.columns[c]) *
                        units.columns[loops.columns[c]];
    }
  }
  Eigen::CompleteOrthogonalDecomposition<Eigen::MatrixXd> rank;
  rank.setThreshold(kRankThreshold);
  if (positions.cols() - rank.compute(positions).rank() != 1) return Branch::kUnknown;

  // Joints turned by whole turns stand as they did; the path and the search may leave a joint whole turns apart.
  // Only an end that is itself an equilibrium is taken to differ by whole turns, which no slide does by chance.
  // Both ends are closed only to the tolerance, which leaves them apart by its share of the way they have come.
  double travel = 1;
  for (const Eigen::Index j : loops.columns) {
    travel = std::max(travel, std::abs(found.state[j] - start.state[j]) / units.columns[j]);
  }
  const auto samePose = [&](const Point& end) {
    const auto within = [&](double turns) {
      return std::ranges::all_of(loops.columns, [&](Eigen::Index j) {
        const double difference = end.state[j] - found.state[j];
        const double whole = turns * 2 * std::numbers::pi * std::round(difference / (2 * std::numbers::pi));
        return std::abs(difference - whole) / units.columns[j] <= kSamePose * travel;
      });
    };
    return within(0) || (isEquilibrium(end) && within(1));
  };
  std::vector<Eigen::Index> order(loops.columns.size());
  std::iota(order.begin(), order.end(), 0);
  const auto reach = [&](Eigen::Index c) {
    return std::abs(found.state[loops.columns[c]] - start.state[loops.columns[c]]) / units.columns[loops.columns[c]];
  };
  std::ranges::stable_sort(order, std::greater{}, reach);
  Branch branch = Branch::kUnknown;
  for (const Eigen::Index free : order) {
    std::optional<PathPoint> end = followPath(system, start, found.state, loops, units, free, tolerance);
    if (!end) continue;
    if (samePose(pointAt(system, end->state))) return Branch::kDrawn;
    branch = Branch::kOther;
    if (!ended) ended = std::move(end);
  }
  return branch;
}

}  // namespace

Equilibrium trim(Model& model) {
  System system(model, Analysis::kTrimming);
  system.majorPass(0);
  const Point start = pointAt(system, Vector::Map(system.states().data(), std::ssize(system.states())));

  // An equilibrium is judged in balanced units, in which every residual is measured against the rows' own size.
  const Eigen::MatrixXd startJacobian = jacobianAt(system, start);
  const Units balanced = balancedUnits(startJacobian);
  const double tolerance = kTolerance * std::max(1.0, balanced.norm(start.residual));
  const auto isEquilibrium = [&](const Point& point) { return balanced.norm(point.residual) <= tolerance; };

  const double fallStep = fallStepOf(start);
  // The search in balanced units chooses its directions, reaches and accepts its steps alike whatever the machine's
  // size and gravity (only the differences' perturbation stays in the states' own units); where it stalls, the one in
  // the states' own units, whose steps and falls are those the program has always taken, may still get through.
  const Point found =
      searchWithFalls(system, {{balanced, fallStep, start}, {Units::plain(start), kFallStep, start}}, isEquilibrium);
  if (!isEquilibrium(found)) {
    throw Error("No equilibrium was found: a residual of " + formatNumber(balanced.norm(found.residual)) + " remains.");
  }
  // Where the potential bends upward along the machine's fall from the drawn pose, a minimum lies ahead; a search
  // that starts on the wrong side of a bend heads for a stationary point uphill, which it cannot tell from a minimum
  // by the residuals alone. There an equilibrium that is no minimum gives way to the one the machine slides into.
  const bool headsForMinimum = fallsIntoAMinimum(system, start, balanced);
  const Point kept = headsForMinimum && isUnstable(system, found, balanced)
                         ? descendToMinimum(system, start, balanced, isEquilibrium).value_or(found)
                         : found;
  // An equilibrium that no path of closed configurations joins to the drawn pose is one of the machine taken apart
  // and put together otherwise. Where the path towards it ended on an equilibrium, that one is the drawn branch's;
  // elsewhere the drawn branch leaves the residual of where the path ended.
  std::optional<PathPoint> ended;
  Point reported = kept;
  if (branchOf(system, start, kept, startJacobian, balanced, tolerance, isEquilibrium, ended) == Branch::kOther) {
    reported = pointAt(system, ended->state);
    if (!isEquilibrium(reported)) {
      throw Error("No equilibrium was found: a residual of " + formatNumber(balanced.norm(reported.residual)) +
                  " remains.");
    }
  }

  std::ranges::copy(reported.state, system.states().begin());
  system.majorPass(0);
  Equilibrium equilibrium{system.columnNames()};
  equilibrium.row.resize(equilibrium.columnNames.size());
  system.readRow(equilibrium.row);
  system.finish();
  return equilibrium;
}

}  // namespace host
