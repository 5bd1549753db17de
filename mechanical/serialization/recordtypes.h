#pragma once

#include <cstddef>

#include "mechanical/serialization/qvserialize.h"

namespace mech {

// The record types of the block library, which are registered with the host when the module is loaded. Each names the
// positions of its fields and gives the record of their defaults.

/// One primitive of a joint, in "PrimitiveProps".
struct PrimitiveRecord {
  enum Field : size_t { Name, ReferenceFrame, Axis, Type };
  static QVSerialize prototype();
};

/// The initial state of one primitive, in "InitialConditions".
struct PrimitiveStateRecord {
  enum Field : size_t {
    PrimitiveName,
    IsSet,
    CoordPosition,
    CoordPositionUnits,
    AngleUnits,
    Velocity,
    VelocityUnits,
    ArcVelocityUnits,
  };
  static QVSerialize prototype();
};

/// One coordinate system of a body, in "CG" and "WorkingFrames".
struct WorkingFrameRecord {
  enum Field : size_t {
    Port,
    Name,
    Position,
    PositionOrigin,     ///< the frame whose axes the position is given in
    PositionReference,  ///< the frame whose origin it is measured from
    PositionUnits,
    Orientation,
    OrientationType,
    OrientationUnits,
    OrientationFrame,
    ShowPort,
  };
  static QVSerialize prototype();
};

}  // namespace mech
