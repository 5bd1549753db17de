// The actuators and sensors of a body. A signal without a frame of its own is in the model's world axes, also when the
// machine has been turned into a plane.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Reads the force and torque actuators into their `force` records, then the added masses and inertias.
template <int Dim>
void bodyDynamicInputs(Link link, InputCursor& in);

/// Writes the orientation, position, velocity and angular velocity sensors.
template <int Dim>
void bodyKinematicOutputs(Link link, OutputCursor& out);

/// Writes the acceleration and angular acceleration sensors.
template <int Dim>
void bodyDynamicOutputs(Link link, OutputCursor& out);

}  // namespace dynacore
