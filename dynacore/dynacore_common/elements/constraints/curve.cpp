/*
 * Evaluates a piecewise cubic curve and builds an orthonormal frame along it. Points, directions
 * and frames come from one spline evaluation, which starts its search at the piece kept in the
 * shared state and stores the new piece there, although the methods are const. A frame also needs
 * the state's reference, which must be set beforehand and must not be parallel to the tangent. An
 * evaluation does not check the range itself, so that is a separate call for the caller.
 */
#include "dynacore/dynacore_common/elements/constraints/curve.h"

#include <algorithm>
#include <span>

#include "dynacore/dynacore_common/records/compiled.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

constexpr char kFallenOffMessage[] =
    "Error originates in Mechanical block %s. Contact point has fallen off curve in this point-curve constraint. Check "
    "constraint properties in constraint dialog box.";
constexpr char kNoTangentMessage[] =
    "Error originates in Mechanical block %s. Point encountered on point-curve constraint where tangent vector is "
    "undefined. Check curve for singularities.";
constexpr char kNoNormalMessage[] =
    "Error originates in Mechanical block %s. Point encountered on point-curve constraint where normal vector is "
    "undefined. Check curve for singularities.";

}  // namespace

Curve::Curve(const Constraint& constraint, CurveState& state)
    : engine_(engineOf<PointCurveConstraintEngine>(constraint)), blockName_(constraint.blockName), state_(state) {}

void Curve::checkReach(double s) const {
  const bool endless = engine_.periodic || engine_.canExtrapolate;
  if (endless ? !std::isfinite(s) : !isWithinEnds(s)) throw setErrorMsg(kFallenOffMessage, {blockName_});
}

std::array<Vector3, 3> Curve::evaluateSpline(double s) const {
  // Find the piece. The two at the ends also serve beyond them.
  const qvSpline& spline = *engine_.curve;
  // Takes off whole turns, so 1.25 becomes 0.25 and -0.25 becomes 0.75. A value within the ends is
  // left alone, so s = 1 stays at the end and does not jump to 0.
  if (engine_.periodic && !isWithinEnds(s)) s -= std::floor(s);
  int& piece = state_.segment;
  while (piece + 1 < spline.pieces && s > spline.breaks[piece + 1]) ++piece;
  while (piece > 0 && s < spline.breaks[piece]) --piece;

  const double* const coefficients[3][4] = {{spline.Xa, spline.Xb, spline.Xc, spline.Xd},
                                            {spline.Ya, spline.Yb, spline.Yc, spline.Yd},
                                            {spline.Za, spline.Zb, spline.Zc, spline.Zd}};
  const double h = s - spline.breaks[piece];
  std::array<Vector3, 3> derivatives;
  for (int i = 0; i < 3; ++i) {
    const auto [a, b, c, d] = coefficients[i];
    // Horner's scheme in the distance h from the start of the piece. With a, b, c, d = 1, 2, 3, 4
    // and h = 2, the three results are 26, 23 and 16.
    derivatives[0][i] = ((a[piece] * h + b[piece]) * h + c[piece]) * h + d[piece];
    derivatives[1][i] = (3 * a[piece] * h + 2 * b[piece]) * h + c[piece];
    derivatives[2][i] = 6 * a[piece] * h + 2 * b[piece];
  }
  return derivatives;
}

void Curve::checkDirection(const Vector3& direction) const {
  if (dot(direction, direction) == 0) throw setErrorMsg(kNoTangentMessage, {blockName_});
}

Vector3 Curve::direction(double s) const {
  const Vector3 first = evaluateSpline(s)[1];
  checkDirection(first);
  return first;
}

CurveFrame Curve::frame(double s) const {
  const auto [point, first, second] = evaluateSpline(s);
  checkDirection(first);
  const Rated<Vector3> tangent = normalised(Rated{first, second});
  // With the reference along z and the tangent along x, the first normal is y and the second is
  // -z. A tangent parallel to the reference leaves no direction to normalise.
  const Rated<Vector3> across = cross(Rated<Vector3>{state_.reference}, tangent);
  if (norm(across.value) == 0) throw setErrorMsg(kNoNormalMessage, {blockName_});
  const Rated<Vector3> binormal = normalised(across);
  return {{point, first}, tangent, {binormal, cross(binormal, tangent)}};
}

// Tries the breaks alone, so the result is a starting value for a search and not the closest
// point. On a straight, evenly run line from 0 to 10 with breaks 0, 0.5 and 1, a point at 6 gives
// 0.5.
double Curve::initialCurveParameter(const Vector3& x) const {
  const std::span<const double> breaks(engine_.curve->breaks, engine_.curve->pieces + 1);
  return std::ranges::min(breaks, {}, [&](double s) { return norm(point(s) - x); });
}

}  // namespace dynacore
