// The Jacobians of the engine blocks, by central differences of forward dynamics over independent coordinates. Values
// follow the patterns of sparsity.h; those of dependent states are left unwritten.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Linearizes about the joints' current, consistent configuration. Writes the kinematic block's values and keeps the
/// dynamic block's in Mechanism.ldata. A port that the block lacks is null.
void qvBlock1Jacobian(Mechanism& mechanism, const double* const* motionPort, const double* const* forcePort,
                      double* values);

/// Hands over the dynamic block's values, and ends the linearization.
void qvBlock2Jacobian(Mechanism& mechanism, double* values);

/// The event block's one value, which is 0.
void qvBlock3Jacobian(Mechanism& mechanism, double* values);

/// Frees Mechanism.ldata, if there is one. Tear-down calls it for a linearization that was not finished.
void freeLinearizationData(Mechanism& mechanism);

}  // namespace dynacore
