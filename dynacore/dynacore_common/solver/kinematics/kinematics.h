// Kinematic analysis: drivers and constraints determine the whole motion, and the loads follow from it.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Fails for a machine whose motion is not determined that way. Once it has passed, it tests no more.
void isIllegalKinematicMechanism(Mechanism& mechanism);

/// Solves the acceleration rows for the free accelerations and sweeps the bodies'.
template <int Dim>
void kinematicAcceleration(Mechanism& mechanism);

/// The constraint loads, driving forces and joint reactions that produce the motion; after `kinematicAcceleration`.
template <int Dim>
void kinematicLagrange(Mechanism& mechanism);

}  // namespace dynacore
