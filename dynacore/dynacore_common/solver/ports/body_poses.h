// The frames of an animation.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Writes each body's centre of mass and rotation, in the model's axes also for a planar machine, to the targets of
/// `Mechanism.visualizationHooks` and calls its `animate`. True when that fails.
[[nodiscard]] bool outputBodyPoses(Mechanism& mechanism);

}  // namespace dynacore
