// The constraint multipliers of forward dynamics, and the projection that reuses their factors.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Solves (J M⁻¹ Jᵀ) λ = the acceleration error of the unconstrained tree, and applies the loads -Jᵀ λ.
template <int Dim>
void lagrange(Mechanism& mechanism);

/// Adds Jᵀ λ to the bodies' `biasForce` and the multipliers' loads to the constraints' reactions.
template <int Dim>
void reconstructForce(Mechanism& mechanism, const double* multipliers);

/// Moves positions, then velocities, back onto the constraints by two mass-weighted corrections -M⁻¹ Jᵀ λ each. It
/// uses the factors of the latest dynamics evaluation, which must have been made close by.
template <int Dim>
void stabilise(Mechanism& mechanism);

/// Moves the velocities back onto the active rows by the same two mass-weighted corrections, the inertias taken at the
/// current positions. Each changes the kinetic energy only by -λᵀ J M⁻¹ Jᵀ λ / 2, however large it is. Does nothing
/// and returns false where no pivot of J M⁻¹ Jᵀ fades in its loop either.
template <int Dim>
bool correctVelocitiesByMasses(Mechanism& mechanism);

}  // namespace dynacore
