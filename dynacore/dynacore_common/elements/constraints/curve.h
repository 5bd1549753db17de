// The piecewise cubic curve of a point-curve constraint, in the curve's own axes. Its parameter runs from 0 to 1.
#pragma once

#include <array>

#include "common/records/mechanism.h"
#include "dynacore/dynacore_common/numerics/rated.h"

namespace dynacore {

/// A parameter this far beyond an end is still on the curve: rounding must not push a point off an end that it sits on.
inline constexpr double kCurveEndSlack = 1e-9;

inline bool isWithinEnds(double s) { return s >= -kCurveEndSlack && s <= 1 + kCurveEndSlack; }

/// The curve at one parameter. The rates are derivatives by the parameter.
struct CurveFrame {
  Rated<Vector3> point;
  Rated<Vector3> tangent;                 ///< of unit length
  std::array<Rated<Vector3>, 2> normals;  ///< with the tangent, an orthonormal basis
};

/// What a curve remembers between evaluations.
struct CurveState {
  int segment = 0;    ///< the piece of the latest evaluation, where the next search starts
  Vector3 reference;  ///< the first normal is reference × tangent
};

/// The curve of one constraint. Beyond its ends a closed curve repeats, and any other goes on as its end pieces do.
/// Where it is singular its methods throw.
class Curve {
 public:
  Curve(const Constraint& constraint, CurveState& state);

  Vector3 point(double s) const { return evaluateSpline(s)[0]; }
  /// The derivative of `point`, which is never zero.
  Vector3 direction(double s) const;
  CurveFrame frame(double s) const;

  /// Throws when a point at s has fallen off.
  void checkReach(double s) const;

  /// The first of the breaks that are nearest to x.
  double initialCurveParameter(const Vector3& x) const;

 private:
  /// The point and its first two derivatives.
  std::array<Vector3, 3> evaluateSpline(double s) const;
  void checkDirection(const Vector3& direction) const;

  const PointCurveConstraintEngine& engine_;
  const char* blockName_;
  CurveState& state_;
};

}  // namespace dynacore
