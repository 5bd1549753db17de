#include "dynacore/dynacore_common/solver/assembly/start_velocities.h"

#include <algorithm>
#include <cmath>

#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/compiled.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"

namespace dynacore {
namespace {

/// Of a row's bound: the rounding of its product with the bodies' motions is far below this share of it.
constexpr double kMismatch = 1e-6;

/// The first joint or constraint whose coordinates an initial condition or a motion driver holds, or null.
const char* firstHeld(const Mechanism& mechanism) {
  for (const Joint& joint : movingJoints(mechanism)) {
    if (joint.methods->icActuated(joint) || joint.methods->haveMotionDrivers(joint)) return joint.blockName;
  }
  for (const Constraint& constraint : constraints(mechanism)) {
    if (constraint.methods->icActuated(constraint) || constraint.methods->haveMotionDrivers(constraint)) {
      return constraint.blockName;
    }
  }
  return nullptr;
}

/// The lengths of the angular and linear parts of a motion or a load, in the components that the dimension uses.
struct Parts {
  double angular = 0;
  double linear = 0;
};

template <class Spatial>
Parts partsOf(const Spatial& spatial, bool planar) {
  const auto& [angular, linear] = spatial;
  if (planar) return {std::abs(angular[2]), std::hypot(linear[0], linear[1])};
  return {norm(angular), norm(linear)};
}

}  // namespace

void checkStartingVelocities(Mechanism& mechanism) {
  if (mechanism.nconstraints == 0) return;
  const char* held = firstHeld(mechanism);
  if (held == nullptr) return;

  // The errors, and with them the bodies' motions in their sweep vectors.
  double* errors = mechanism.kdata->rowMultipliers.data();
  mechanism.methods->velocityErrorMethod(mechanism, errors, Rows::InUse);
  const bool planar = isPlanar(mechanism);

  // The velocities are rounded on the scale of the fastest body, whichever bodies a row joins: a body at rest may
  // carry the rounding of its neighbours' speeds.
  Parts fastest;
  for (const Joint& joint : movingJoints(mechanism)) {
    const Parts motion = partsOf(joint.algebra->sweepVector, planar);
    fastest = {std::max(fastest.angular, motion.angular), std::max(fastest.linear, motion.linear)};
  }

  // The blocks' entries are rounded on the scale of the largest, as the choice of the independent rows judges them: a
  // row that the tree meets by itself, such as a door's second hinge's, holds nothing but that rounding, and its
  // product with the motion is no more than the rounding times the speeds.
  double largest = 0;
  forEachRow(mechanism, Rows::InUse, [&](const Constraint&, const ConstraintRow& row) {
    for (const Load<3>& block : {row.bodyJacobian1, row.bodyJacobian2}) {
      const Parts parts = partsOf(block, planar);
      largest = std::max({largest, parts.angular, parts.linear});
    }
  });
  const double rounding = kRoundoff * largest * (fastest.angular + fastest.linear);

  // A row's product with that motion is bounded, in the row's own unit, by its moments' length times the angular
  // speed and its forces' times the linear one; the rounding of the product is far below that.
  bool mismatch = false;
  forEachRow(mechanism, Rows::InUse, [&](const Constraint&, const ConstraintRow& row) {
    const Parts first = partsOf(row.bodyJacobian1, planar);
    const Parts second = partsOf(row.bodyJacobian2, planar);
    const double bound = (first.angular + second.angular) * fastest.angular +
                         (first.linear + second.linear) * fastest.linear + std::abs(row.velocityRhs);
    mismatch |= std::abs(*errors++) > kMismatch * bound + rounding;
  });
  if (mismatch) {
    throw setErrorMsg(
        "Error originates in Mechanical block %s. The starting velocity that initial conditions or motion inputs give "
        "this joint is one that the closed loops of the mechanism do not allow in its starting configuration. Check "
        "the initial conditions, the motion inputs and the drawn configuration.",
        {held});
  }
}

}  // namespace dynacore
