// Sorting the coordinates of all joints into free and driven ones.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// The sorting for the first assembly: stiction is released, and initial conditions count as drivers.
DofCounts setupMotionArrays(Mechanism& mechanism);

/// The sorting for the run: motion-driven and locked coordinates are driven, all others free.
DofCounts correctMotionArrays(Mechanism& mechanism);

/// The same for the tree joints alone.
DofCounts correctJointMotionArrays(Mechanism& mechanism);

/// The same for the constraints alone, which also decide which of their rows are in use.
void updateConstraintMotionArrays(Mechanism& mechanism);

}  // namespace dynacore
