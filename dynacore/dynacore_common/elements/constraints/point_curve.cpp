// The follower's attachment point is the curve's origin until the position parameters move it to the contact point.
#include "dynacore/dynacore_common/elements/constraints/point_curve.h"

#include <numbers>

#include "dynacore/dynacore_common/elements/constraints/closest_point.h"
#include "dynacore/dynacore_common/elements/constraints/creators.h"
#include "dynacore/dynacore_common/elements/constraints/equations/geometry.h"
#include "dynacore/dynacore_common/elements/constraints/equations/row_writer.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

using Engine = PointCurveConstraintEngine;

/// Within 45 degrees of the curve's x axis, the tangent's normals are taken against the y axis.
constexpr double kPlaneChoiceCosine = 1 / std::numbers::sqrt2;

Vector3 referenceAxisFor(double tangentX) {
  return std::abs(tangentX) >= kPlaneChoiceCosine ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
}

Curve curveOf(const Constraint& constraint) { return {constraint, dataOf<PointCurveData>(constraint).curve}; }

/// The curve's axes in the world. In a planar machine they put the curve in the x-y plane.
Matrix3 curveAxes(const Constraint& constraint) {
  return constraint.joint2->data->rotation * matrixOf(engineOf<Engine>(constraint).T);
}

/// Makes the changes of rows that must not happen within a step.
template <int Dim>
void switchRows(Constraint& constraint) {
  PointCurveData& data = dataOf<PointCurveData>(constraint);
  if (Dim == 3 && dot(data.curve.reference, referenceAxisFor(data.tangentX)) == 0) {
    data.curve.reference = referenceAxisFor(data.tangentX);
    constraint.equation->rowsChanged = true;
  }
  if (engineOf<Engine>(constraint).canExtrapolate && !isWithinEnds(data.curveParameter)) {
    data.offCurve = true;
    constraint.equation->rowsChanged = true;
  }
}

template <int Dim>
void findContact(Constraint& constraint, bool isMajorTimeStep) {
  PointCurveData& data = dataOf<PointCurveData>(constraint);
  if (data.offCurve) return;
  const Curve curve = curveOf(constraint);
  const Matrix3 axes = curveAxes(constraint);

  const Vector3 point = transposeTimes(axes, embed(Sides<Dim>(constraint).separation().value));
  data.curveParameter = closestCurvePoint(curve, point, data.curveParameter, Dim);
  curve.checkReach(data.curveParameter);
  data.tangentX = normalised(curve.direction(data.curveParameter))[0];
  constraint.locate->r2 += axes * curve.point(data.curveParameter);
  if (isMajorTimeStep) switchRows<Dim>(constraint);
}

void measureSliding(Constraint& constraint) {
  PointCurveData& data = dataOf<PointCurveData>(constraint);
  if (data.offCurve) return;
  const Vector3 direction = curveAxes(constraint) * curveOf(constraint).direction(data.curveParameter);
  data.curveParameterRate = dot(Sides<3>(constraint).separation().rate, direction) / dot(direction, direction);

  // The contact point is no point of the follower: it also moves along the curve.
  constraint.locate->r2Rate += data.curveParameterRate * direction;
}

/// How far the point is from the contact point along a normal of the curve, which is given in the curve's axes.
template <int Dim>
Measure<Dim> offsetAlong(const Constraint& constraint, const Matrix3& axes, const Rated<Vector3>& normal) {
  // The normal turns with the follower, and with the curve as the point slides.
  Rated<Vector3> world = turningAt(constraint.joint2->algebra->bodyTwist.angular, axes * normal.value);
  world.rate += dataOf<PointCurveData>(constraint).curveParameterRate * (axes * normal.rate);
  const Direction<Dim> direction{{inDim<Dim>(world.value), inDim<Dim>(world.rate)}};
  return along(direction, Sides<Dim>(constraint).separation());
}

template <int Dim>
struct PointCurve {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const PointCurveData& data = dataOf<PointCurveData>(constraint);
    if (data.offCurve) {
      for (int i = 0; i < Dim - 1; ++i) rows.zeros(RowCode::Inactive);
      return;
    }

    const auto [first, second] = curveOf(constraint).frame(data.curveParameter).normals;
    const Matrix3 axes = curveAxes(constraint);
    const double scale = engineOf<Engine>(constraint).scale;
    if constexpr (Dim == 2) {
      rows.length(offsetAlong<2>(constraint, axes, -first), scale);
    } else {
      rows.lengths(std::array{offsetAlong<3>(constraint, axes, -second), offsetAlong<3>(constraint, axes, first)},
                   scale);
    }
  }
};

/// Signals that change sign where `switchRows` has work to do.
template <int Dim>
void writeSwitchSignals(const Constraint& constraint, InputCursor& /*in*/, OutputCursor& out) {
  const PointCurveData& data = dataOf<PointCurveData>(constraint);
  out.write(Dim == 3 ? data.tangentX - kPlaneChoiceCosine : 1);
  out.write(Dim == 3 ? data.tangentX + kPlaneChoiceCosine : 1);
  if (!engineOf<Engine>(constraint).canExtrapolate) return;
  out.write(data.curveParameter + kCurveEndSlack);
  out.write(data.curveParameter - (1 + kCurveEndSlack));
}

/// The point must be drawn on one of the curve's breaks.
template <int Dim>
void placeOnCurve(Constraint& constraint) {
  PointCurveData& data = dataOf<PointCurveData>(constraint);
  const Curve curve = curveOf(constraint);
  const Matrix3 axes = matrixOf(engineOf<Engine>(constraint).T);
  const Vector3 point = transposeTimes(axes, drawnSeparation<Dim>(constraint));
  data.curveParameter = curve.initialCurveParameter(point);
  if (norm(curve.point(data.curveParameter) - point) > data.machine->linearAssemblyTolerance) {
    throw setErrorMsg(
        "Error originates in Mechanical block %s. The constrained point does not lie on the curve within tolerance. "
        "Reconfigure the point-curve constraint and its connected bodies.",
        {constraint.blockName});
  }
  data.tangentX = normalised(curve.direction(data.curveParameter))[0];

  // Against the plane's own normal, the curve's first normal stays in the plane.
  data.curve.reference = Dim == 3 ? referenceAxisFor(data.tangentX) : axes.row(2);
}

}  // namespace

template <int Dim>
void createPointCurveEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  createConstraintData<PointCurveData>(constraint, mechanism, Dim - 1);
  placeOnCurve<Dim>(constraint);

  using enum Method;
  const MethodInstaller install(mechanism);
  ConstraintMethodTable& methods = *constraint.methods;
  install(methods.positionParameters, computeSplinePositionParameters, findContact<Dim>);
  install(methods.velocityParameters, computeSplineVelocityParameters, measureSliding);
  install(methods.zeroCrossingFunction, pointCurveConstraintZeroCrossingFunction, writeSwitchSignals<Dim>);
  installEquations<PointCurve<Dim>>(methods, install,
                                    {testPointCurveEquations, pointCurveConstraintPositionEquations,
                                     pointCurveConstraintVelocityEquations, pointCurveConstraintAccelerationEquations});
  installReactionOutputs<Dim, Engine>(constraint, install, pointCurveConstraintDynamicOutputs);
}

template void createPointCurveEngineConstraint<2>(Constraint&, Mechanism&);
template void createPointCurveEngineConstraint<3>(Constraint&, Mechanism&);

}  // namespace dynacore
