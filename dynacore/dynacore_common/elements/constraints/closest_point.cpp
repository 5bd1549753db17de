// Solves x - C(s) + Σ h_i n_i(s) = 0 for z = (h, s), the heights along the curve's normals and its parameter, by
// Powell's dogleg method in a trust region.
#include "dynacore/dynacore_common/elements/constraints/closest_point.h"

#include <algorithm>
#include <optional>

#include "dynacore/dynacore_common/numerics/factorizations.h"

namespace dynacore {
namespace {

/// Of the equations, in the plane and in space.
constexpr int maxEvaluations(int dimensions) { return dimensions == 2 ? 150 : 200; }
constexpr int kParameter = 2;             ///< the place of s in z
constexpr double kLooseTolerance = 1e-4;  ///< relative; enough once the residual no longer halves

double square(double x) { return x * x; }

/// The equations at one z.
struct Iterate {
  Iterate(const CurveFrame& frame, const Vector3& x, const Vector3& unknowns)
      : z(unknowns), tangent(frame.tangent.value) {
    Rated<Vector3> error = Rated<Vector3>{x} - frame.point;
    for (int i = 0; i < kParameter; ++i) {
      error = error + z[i] * frame.normals[i];
      jacobian.columns[i] = frame.normals[i].value;
    }
    jacobian.columns[kParameter] = error.rate;
    residual = error.value;
    size = norm(residual);
  }

  /// The Jacobian is triangular in the basis of the normals and the tangent. It is singular at a centre of curvature.
  std::optional<Vector3> newtonStep() const {
    const Vector3& byParameter = jacobian.columns[kParameter];
    const double pivot = dot(tangent, byParameter);
    if (pivot == 0) return std::nullopt;
    Vector3 step;
    step[kParameter] = -dot(tangent, residual) / pivot;
    for (int i = 0; i < kParameter; ++i) step[i] = -dot(jacobian.columns[i], residual + step[kParameter] * byParameter);
    return step;
  }

  Vector3 z;
  Vector3 tangent;
  Vector3 residual;
  double size = 0;  ///< of the residual
  Matrix3 jacobian;
};

/// The best step within `radius` on the path that leads down the gradient and then on to the Newton point.
Vector3 doglegStep(const Iterate& at, double radius) {
  const std::optional<Vector3> newton = at.newtonStep();
  if (newton && norm(*newton) <= radius) return *newton;

  // Down the gradient, as far as the residual falls.
  const Vector3 gradient = transposeTimes(at.jacobian, at.residual);
  const double slope = norm(gradient);
  if (slope == 0) return newton ? radius * normalised(*newton) : Vector3{};
  const Vector3 downhill = -gradient / slope;
  const double descent = slope / square(norm(at.jacobian * downhill));
  if (!newton || descent >= radius) return std::min(descent, radius) * downhill;

  // From there towards the Newton point, up to the edge of the region.
  const double u = radius / norm(*newton);
  const double v = descent / radius;
  const double w = (at.size / slope) * (at.size / norm(*newton)) * v;
  const double blend = u * (1 - v * v) / (w - u * v * v + std::sqrt(square(w - u) + (1 - u * u) * (1 - v * v)));
  return blend * *newton + (1 - blend) * descent * downhill;
}

/// The size of the trust region, and how the search has fared of late.
struct TrustRegion {
  double radius = 0;
  int successes = 0;    ///< steps in a row that gained a tenth of what they promised
  int slowSteps = 0;    ///< that gained less than a tenth of the squared residual
  bool failed = false;  ///< the latest step was no success

  void update(double step, double gain, double ratio) {
    failed = ratio < 0.1;
    successes = failed ? 0 : successes + 1;
    slowSteps = gain >= 0.1 ? 0 : slowSteps + 1;
    if (failed) radius *= 0.5;
    if (ratio >= 0.5 || successes > 1) radius = std::max(radius, 2 * step);
    if (std::abs(ratio - 1) <= 0.1) radius = 2 * step;
  }

  bool isWithin(double tolerance, double residual) const {
    const double limit = std::max(tolerance, kEpsilon);
    return residual <= limit || (!failed && radius <= limit);
  }

  bool isStuck(double step, double scale) const {
    return slowSteps == 5 || 0.1 * std::max(0.1 * radius, step) <= kEpsilon * scale;
  }
};

}  // namespace

double closestCurvePoint(const Curve& curve, const Vector3& x, double start, int dimensions) {
  // Start with the heights that leave only the tangential error.
  const CurveFrame frame = curve.frame(start);
  Vector3 z;
  for (int i = 0; i < kParameter; ++i) z[i] = -dot(x - frame.point.value, frame.normals[i].value);
  z[kParameter] = start;
  Iterate best(frame, x, z);
  if (best.size == 0) return start;

  // The region takes in the whole curve at first: z is all but zero at its start, however far the point has gone.
  TrustRegion region{2 * std::max(norm(z), 1.0)};
  bool hasMoved = false;
  for (int evaluations = 1; evaluations < maxEvaluations(dimensions); ++evaluations) {
    // Try a step.
    const Vector3 step = doglegStep(best, region.radius);
    const double length = norm(step);
    if (!hasMoved && length < region.radius) region.radius = std::max(length, 0.1 * region.radius);
    z = best.z + step;
    curve.checkReach(z[kParameter]);
    const Iterate trial(curve.frame(z[kParameter]), x, z);

    // Compare what it gained with what the linear model promised.
    const double modelled = norm(best.residual + best.jacobian * step);
    const double gain = trial.size < best.size ? 1 - square(trial.size / best.size) : -1;
    const double ratio = modelled < best.size ? gain / (1 - square(modelled / best.size)) : 0;
    const bool halved = trial.size <= 0.5 * best.size;
    region.update(length, gain, ratio);
    if (ratio >= 1e-4) {
      best = trial;
      hasMoved = true;
    }

    const double scale = norm(best.z);
    if (region.isWithin((halved ? kEpsilon : kLooseTolerance) * scale, best.size)) break;
    if (region.isStuck(length, scale)) break;
  }
  return best.z[kParameter];
}

}  // namespace dynacore
