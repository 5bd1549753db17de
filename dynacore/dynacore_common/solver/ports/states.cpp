/*
 * Copies between the flat state vector and the joints and point curves. All three functions make
 * the same passes over one cursor, first positions, then curve parameters, then velocities, so
 * entry k of the derivatives belongs to entry k of the state.
 */
#include "dynacore/dynacore_common/solver/ports/states.h"

#include "dynacore/dynacore_common/elements/constraints/point_curve.h"

namespace dynacore {
namespace {

/// Calls visit(record) for each point curve, in the order of their states.
template <class Visit>
void forEachPointCurve(const Mechanism& mechanism, Visit visit) {
  for (const Constraint& constraint : constraints(mechanism)) {
    if (constraint.type == CONSTRAINT_POINT_CURVE) visit(dataOf<PointCurveData>(constraint));
  }
}

}  // namespace

void unpackState(Mechanism& mechanism, bool keepInitialValues) {
  if (mechanism.state == nullptr) return;
  // In trimming, the joints are told not to keep their initial conditions, even when the caller
  // asks for initial values to be kept.
  const bool keepConditions = keepInitialValues && mechanism.data->mode != ANALYSIS_TRIMMING;
  StateCursor state{mechanism.state};
  for (Joint& joint : movingJoints(mechanism)) joint.methods->extractPositionState(joint, state, keepConditions);
  forEachPointCurve(mechanism, [&](PointCurveData& curve) {
    // The parameter is read even if it is then dropped; otherwise the velocities would be read
    // from one entry too early.
    const double parameter = state.read();
    // Tests keepInitialValues itself, not keepConditions, so the parameters are kept in trimming
    // too.
    if (!keepInitialValues) curve.curveParameter = parameter;
  });
  for (Joint& joint : movingJoints(mechanism)) joint.methods->extractVelocityState(joint, state, keepConditions);
}

void updateState(Mechanism& mechanism, double* state) {
  if (state == nullptr) return;
  OutputCursor out{state};
  for (const Joint& joint : movingJoints(mechanism)) joint.methods->putPositionState(joint, out);
  forEachPointCurve(mechanism, [&](const PointCurveData& curve) { out.write(curve.curveParameter); });
  for (const Joint& joint : movingJoints(mechanism)) joint.methods->putVelocityState(joint, out);
}

void updateStateDerivatives(Mechanism& mechanism, double* derivatives) {
  if (derivatives == nullptr) return;
  OutputCursor out{derivatives};
  for (const Joint& joint : movingJoints(mechanism)) joint.methods->putPositionDerivatives(joint, out);
  forEachPointCurve(mechanism, [&](const PointCurveData& curve) { out.write(curve.curveParameterRate); });
  for (const Joint& joint : movingJoints(mechanism)) joint.methods->putVelocityDerivatives(joint, out);
}

}  // namespace dynacore
