#include "host/scripts/spline.h"

#include <Eigen/SparseCholesky>
#include <algorithm>
#include <cmath>

#include "host/diagram/error.h"

namespace host {
namespace {

using Row = Eigen::RowVector3d;

/// A closing point this near the first, relative to the curve's extent, was meant to be the first: cos(2 pi) and
/// sin(2 pi) seldom give it exactly.
constexpr double kClosingTolerance = 1e-12;

Row row(const Point& point) { return {point[0], point[1], point[2]}; }

Point point(const Row& row) { return {row[0], row[1], row[2]}; }

double distance(const Point& a, const Point& b) { return (row(a) - row(b)).stableNorm(); }

void requireFinite(const std::vector<Point>& points) {
  if (!std::ranges::all_of(points, [](const Point& p) { return row(p).allFinite(); })) {
    throw Error("The break points must be finite.");
  }
}

/// Makes the last point the first.
void close(std::vector<Point>& points) {
  double extent = 0;
  for (const Point& p : points) {
    extent = std::max(extent, distance(p, points.front()));
  }
  if (distance(points.back(), points.front()) <= kClosingTolerance * extent) {
    points.pop_back();
  }
  std::vector<Point> distinct = points;
  std::ranges::sort(distinct);
  if (std::unique(distinct.begin(), distinct.end()) - distinct.begin() < 3) {
    throw Error("A periodic curve needs at least three distinct break points.");
  }
  points.push_back(points.front());
}

std::vector<double> chordBreaks(const std::vector<Point>& points) {
  std::vector<double> breaks(points.size());
  for (std::size_t k = 1; k < points.size(); ++k) {
    breaks[k] = breaks[k - 1] + distance(points[k], points[k - 1]);
  }
  const double total = breaks.back();
  for (std::size_t k = 1; k < points.size(); ++k) {
    breaks[k] /= total;
    if (!(breaks[k] > breaks[k - 1])) {
      throw Error("Break points " + std::to_string(k) + " and " + std::to_string(k + 1) + " coincide.");
    }
  }
  return breaks;
}

/// The first derivative m at each break. Equal second derivatives on both sides of every break (and none at a natural
/// end) give a symmetric system to which a piece of width h and chord d adds
///   [2 1; 1 2] / h * [m0; m1] = 3 d / h^2 * [1; 1].
/// A periodic curve's last break is its first.
Eigen::MatrixX3d slopes(const std::vector<Point>& points, const std::vector<double>& breaks, SplineEnds ends) {
  const int pieces = static_cast<int>(points.size()) - 1;
  const int unknowns = ends == SplineEnds::kPeriodic ? pieces : pieces + 1;
  std::vector<Eigen::Triplet<double>> entries;
  Eigen::MatrixX3d right = Eigen::MatrixX3d::Zero(unknowns, 3);
  for (int k = 0; k < pieces; ++k) {
    const int next = (k + 1) % unknowns;
    const double h = breaks[k + 1] - breaks[k];
    const Row load = 3 * (row(points[k + 1]) - row(points[k])) / (h * h);
    entries.insert(entries.end(), {{k, k, 2 / h}, {k, next, 1 / h}, {next, k, 1 / h}, {next, next, 2 / h}});
    right.row(k) += load;
    right.row(next) += load;
  }
  Eigen::SparseMatrix<double> system(unknowns, unknowns);
  system.setFromTriplets(entries.begin(), entries.end());
  return Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>>(system).solve(right);
}

}  // namespace

Spline interpolate(std::vector<Point> points, SplineEnds ends) {
  requireFinite(points);
  if (points.size() < 2) {
    throw Error("A curve needs at least two break points.");
  }
  if (ends == SplineEnds::kPeriodic) {
    close(points);
  }

  Spline spline{.breaks = chordBreaks(points)};
  const Eigen::MatrixX3d m = slopes(points, spline.breaks, ends);

  // Each piece is the cubic with the given values and slopes at its ends.
  for (Eigen::Index k = 0; k + 1 < std::ssize(points); ++k) {
    const double h = spline.breaks[k + 1] - spline.breaks[k];
    const Row secant = (row(points[k + 1]) - row(points[k])) / h;
    const Row first = m.row(k);
    const Row last = m.row((k + 1) % m.rows());
    spline.pieces.push_back({.a = point((first + last - 2 * secant) / (h * h)),
                             .b = point((3 * secant - 2 * first - last) / h),
                             .c = point(first),
                             .d = points[k]});
  }
  return spline;
}

}  // namespace host
