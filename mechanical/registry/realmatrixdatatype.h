#pragma once

#include <numerion/xo_types.h>

namespace mech {

/// Registry data types whose values are `std::vector<double>` of a fixed size. They are registered at load.
struct RealMatrixDataType {
  /// "Position3", 1 by 3.
  static const XODataType& position3();
  /// "VectorAngle", 1 by 4: an axis and an angle.
  static const XODataType& vectorAngle();
  /// "Transform3", 3 by 3, column-major.
  static const XODataType& transform3();
};

}  // namespace mech
