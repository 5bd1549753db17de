// Whether a machine can move only within parallel planes, and in which.
#pragma once

#include <optional>

#include "dynacore/dynacore_common/records/compiled.h"

namespace dynacore {

struct Planarity {
  /// For a planar machine, the rotation whose rows are two axes in the plane and its normal.
  std::optional<Matrix3> rotation;
  /// The first block that is spatial by itself, if there is one.
  const char* spatialBlock = nullptr;
};

/// Collects from every joint and constraint the directions that must lie in the plane, and finds their span.
Planarity testPlanarMechanism(const Mechanism& mechanism);

}  // namespace dynacore
