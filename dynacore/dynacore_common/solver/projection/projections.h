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

/// Fails where the velocity correction of a projection step of a run, in the masses' metric, took more than a small
/// share of the kinetic energy while the loads since the last step were solved by the pivoted QR. A correction in that
/// metric takes exactly the kinetic energy of its own motion; an integrator's error makes that a share of about the
/// square of its relative size. Beside a singular pose, where a row's load is left out or solved from a pivot near the
/// rounding, the dynamics no longer keep the rows, and the correction would keep the loops closed by taking the energy
/// that the missing load should have turned: the run would go on with energy lost. Clears what it judged.
void checkVelocityCorrection(Mechanism& mechanism);

/// Needs the blocks of `setAccelerationConstraints` and the bias terms of `dynamicSweep`.
template <int Dim>
void projectAcceleration(Mechanism& mechanism, bool check);

}  // namespace dynacore
