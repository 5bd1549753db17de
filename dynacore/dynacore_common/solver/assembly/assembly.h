// Assembly: moving the joints from where they stand onto the constraints.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Closes the loops and makes the velocities consistent; leaves both sweeps done. The `initial` analysis also imposes
/// the initial conditions, chooses the active rows and sets the first stiction modes. Trimming assembles nothing.
void assemblyAnalysis(Mechanism& mechanism, bool initial);

/// Fails at the first constraint that is violated beyond the assembly tolerances.
void assemblyCheck(Mechanism& mechanism);

}  // namespace dynacore
