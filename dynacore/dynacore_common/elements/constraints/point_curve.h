// A point of the base that slides along a curve on the follower.
#pragma once

#include "dynacore/dynacore_common/elements/constraints/curve.h"
#include "dynacore/dynacore_common/records/constraint_records.h"

namespace dynacore {

/// The record of a CONSTRAINT_POINT_CURVE.
struct PointCurveData : ConstraintData {
  /// Where the point is on the curve, from 0 to 1. It is a state: the integrated value starts the search for the
  /// closest point at each position sweep.
  double curveParameter = 0;
  double curveParameterRate = 0;

  CurveState curve;
  double tangentX = 0;    ///< of the unit tangent, in the curve's axes
  bool offCurve = false;  ///< the point has left an extendable curve, for good
};

}  // namespace dynacore
