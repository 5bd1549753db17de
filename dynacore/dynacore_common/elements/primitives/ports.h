// The actuators and sensors of an element made of primitives. Signals run in the block's direction and in its units.
#pragma once

#include "dynacore/dynacore_common/elements/primitives/primitives.h"
#include "dynacore/dynacore_common/records/cursors.h"

namespace dynacore {

/// Reads the position, velocity and acceleration of each driven primitive.
void readMotionInputs(const PrimitiveElement& element, InputCursor& in);

/// Reads each primitive's actuator force, then its sliding friction, into `appliedForces`.
void readForceInputs(const PrimitiveElement& element, InputCursor& in);

/// Writes the position and velocity sensors. Angles are wrapped to ±π, and a spherical primitive gives quaternions.
void writeKinematicOutputs(const PrimitiveElement& element, OutputCursor& out);

/// Writes the acceleration, computed-load and reaction sensors of a Joint or a Constraint.
template <class Element>
void writeDynamicOutputs(const Element& element, OutputCursor& out);

}  // namespace dynacore
