// The constraints' rows as the solver sees them: blocks at the bodies' reference points, and residuals.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Runs every constraint's velocity equations and carries the blocks to the bodies.
template <int Dim>
void setVelocityConstraint(Mechanism& mechanism);

/// The same with the acceleration equations, which add the blocks' rates.
template <int Dim>
void setAccelerationConstraints(Mechanism& mechanism);

/// The residuals of the active position rows, then on request each quaternion's |q|² - 1. While an assembly is under
/// way, the share of the initial residual that it has not yet set out to remove is left out.
void positionError(Mechanism& mechanism, double* out, bool withQuaternions);

/// J v - velocityRhs for the joints' velocities, with the blocks of the latest set-up.
template <int Dim>
void velocityError(Mechanism& mechanism, double* out, Rows rows);

/// J a + J' v - accelerationRhs for the bodies' `bodyAcceleration` and `bodyTwist`.
template <int Dim>
void accelerationError(const Mechanism& mechanism, double* out, Rows rows);

/// Each row's product with the motions in the two bodies' `sweepVector`.
template <int Dim>
void gatherRows(const Mechanism& mechanism, double* out, Rows rows);

/// Adds each row's blocks, times its entry of y, to a load of the two bodies.
template <int Dim>
void scatterRows(const Mechanism& mechanism, const double* y, Rows rows, Load<3> JointAlgebra::* load);

}  // namespace dynacore
