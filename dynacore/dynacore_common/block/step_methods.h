// What the step methods, which are exported, share with the linearization callback, which is not.
#pragma once

#include "common/records/engine_exports.h"

namespace dynacore {

/// Linearizes about the present state and writes the kinematic block's Jacobian. `in` holds all of its input ports.
void linearizeKinematicBlock(Mechanism& mechanism, const BlockStepInputs& in, double* values);

}  // namespace dynacore
