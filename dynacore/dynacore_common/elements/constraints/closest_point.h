// Follows a point along a curve.
#pragma once

#include "dynacore/dynacore_common/elements/constraints/curve.h"

namespace dynacore {

/// The parameter near `start` at which the curve's normal passes through x, or the best one found. Throws when a trial
/// parameter falls off the curve. A planar curve allows the search fewer evaluations.
double closestCurvePoint(const Curve& curve, const Vector3& x, double start, int dimensions);

}  // namespace dynacore
