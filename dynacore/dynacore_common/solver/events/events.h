// Mode changes: stiction locks and releases coordinates, and with them constraint rows.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Hands the event block's signals to the elements, and runs the event handler if a mode changed.
void eventInputs(Mechanism& mechanism, const double* const* port);

/// Sorts the coordinates and chooses the active rows for the current modes, then makes the velocities and, in forward
/// dynamics, the accelerations consistent with them.
void eventHandler(Mechanism& mechanism);

/// Sets the first modes from the assembled velocities, then runs the event handler.
void initialConsistency(Mechanism& mechanism);

/// Writes one entry for each coordinate with stiction. True when an entry changed.
bool updateModeVector(Mechanism& mechanism, int32_t* modes);

}  // namespace dynacore
