// Small, repeatable disturbances that take a mechanism off a singular configuration.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Moves each free position by less than 1e-4, saving the configuration in `saved`, and sweeps.
void perturbFreePositions(Mechanism& mechanism, Buffer<double>& saved);

/// Moves every position, the driven ones too, by less than 1e-4 of its assembly tolerance (a quaternion's entries by
/// less than 1e-4), saving the configuration in `saved`, and sweeps.
void perturbConfiguration(Mechanism& mechanism, Buffer<double>& saved);

}  // namespace dynacore
