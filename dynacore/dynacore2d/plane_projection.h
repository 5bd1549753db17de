// Turns a planar machine into the x-y plane.
#pragma once

#include "dynacore/dynacore_common/records/compiled.h"

namespace dynacore {

/// Mechanism.coordTransform
struct CoordTransform {
  Matrix3 rotation;  ///< from the model's axes to the plane's
};

/// Rotates all the compiled geometry by `Mechanism.coordTransform`, in place; tear-down does not undo it. Points keep
/// their height, directions in the plane lose theirs, and axes of rotation become (0, 0, ±1). Each `transform2D`, which
/// starts as the identity, becomes the rotation itself. If memory runs out nothing has been changed.
void projectIntoPlane(Mechanism& mechanism);

}  // namespace dynacore
