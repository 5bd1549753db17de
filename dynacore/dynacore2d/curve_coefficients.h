// The coefficients of a spline as vectors.
#pragma once

#include <array>

#include "dynacore/dynacore_common/records/compiled.h"

namespace dynacore {

inline constexpr int kCurveDegree = 3;

/// The vector that multiplies one power of the parameter on one piece.
class CurveCoefficient {
 public:
  CurveCoefficient(const qvSpline& curve, int piece, int power)
      : x_(std::array{curve.Xd, curve.Xc, curve.Xb, curve.Xa}[power][piece]),
        y_(std::array{curve.Yd, curve.Yc, curve.Yb, curve.Ya}[power][piece]),
        z_(std::array{curve.Zd, curve.Zc, curve.Zb, curve.Za}[power][piece]) {}

  Vector3 get() const { return {x_, y_, z_}; }
  void set(const Vector3& value) const {
    x_ = value[0];
    y_ = value[1];
    z_ = value[2];
  }

 private:
  double& x_;
  double& y_;
  double& z_;
};

}  // namespace dynacore
