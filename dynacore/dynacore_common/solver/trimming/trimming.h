// Trimming: the engine reports the constraint residuals, and the host drives them to zero.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Chooses the active rows at the drawn pose and counts the residuals of `outputConstraints`.
TrimWidths determineTrimWidths(Mechanism& mechanism);

/// Writes the residuals of the active position rows, and of all active rows' velocities, each followed by one for every
/// quaternion in `Mechanism.state`. A port of width 0 is null.
void outputConstraints(Mechanism& mechanism, double* positionErrors, double* velocityErrors);

}  // namespace dynacore
