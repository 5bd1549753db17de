// Set-up and tear-down of the engine's side of every constraint, driver and cut joint.
#pragma once

#include "common/records/mechanism.h"

namespace dynacore {

/// Gives each constraint its records and methods, and checks its drawn geometry. A planar machine is projected before.
template <int Dim>
void createEngineConstraint(Mechanism& mechanism);

/// Frees those records, also after a creation that failed halfway.
void destroyEngineConstraint(Mechanism& mechanism);

}  // namespace dynacore
