// The state vector: the positions of the tree joints, one parameter for each point curve, then the joints' velocities.
// A quaternion takes four entries in both halves. Motion-driven coordinates have no states.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Reads `Mechanism.state`, if there is one. With `keepInitialValues` the curve parameters and, outside trimming, the
/// coordinates that have initial conditions keep the values that set-up gave them.
void unpackState(Mechanism& mechanism, bool keepInitialValues);

/// Writes the current configuration and velocities into `state`, which may be null.
void updateState(Mechanism& mechanism, double* state);

/// Writes the state's time derivative into `derivatives`, which may be null.
void updateStateDerivatives(Mechanism& mechanism, double* derivatives);

}  // namespace dynacore
