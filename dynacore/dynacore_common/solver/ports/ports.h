// The signal ports of the kinematic and the dynamic block. Each is laid out link by link in tree order, a body before
// its joint, and then constraint by constraint. A null port is one that the block does not have.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Hands position, velocity and acceleration to each motion-driven coordinate and driver.
void kinematicInputs(Mechanism& mechanism, const double* const* port);

/// Writes the sensors that need only positions and velocities.
void kinematicOutputs(Mechanism& mechanism, double* out);

/// Hands loads and added masses to the actuated bodies and joints.
void dynamicInputs(Mechanism& mechanism, const double* const* port);

/// Writes the sensors of accelerations and loads.
void dynamicOutputs(Mechanism& mechanism, double* out);

}  // namespace dynacore
