// Least-change projections of the free velocities and accelerations onto the active rows: x -= Jᵀ (J Jᵀ)⁺ error.
// With `check`, the redundant rows must then hold as well.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Replaces b, one entry for each active row, by (J Jᵀ)⁺ b. Factors the normal matrix unless that is done.
void solveNormalEquations(Mechanism& mechanism, double* b);

/// Needs the positions swept, and leaves the velocities swept. During a run, where a row of J fades, the correction is
/// M⁻¹ Jᵀ (J M⁻¹ Jᵀ)⁺ error instead, weighted by the masses, which does not change the kinetic energy at first order.
void projectVelocity(Mechanism& mechanism, bool check);

/// Needs the blocks of `setAccelerationConstraints` and the bias terms of `dynamicSweep`.
template <int Dim>
void projectAcceleration(Mechanism& mechanism, bool check);

}  // namespace dynacore
