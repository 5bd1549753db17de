// Whether the closed loops can take the velocities that a machine starts with.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// After the velocities of the initial assembly are projected, with the initial conditions still held: fails, naming
/// the first joint that an initial condition or a motion driver holds, where a row in use keeps an error that no
/// rounding of its terms explains. The projection meets the independent rows, so such an error stands only on a row
/// that was dropped as redundant, at a pose where the loops allow no motion that the held velocities ask for (a slide
/// at the end of its stroke).
void checkStartingVelocities(Mechanism& mechanism);

}  // namespace dynacore
