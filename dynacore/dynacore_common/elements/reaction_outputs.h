// The reaction force and moment sensors of joints and constraints. Each writes three values: in the axes of its frame
// on the sensed body, or in the model's world axes when it has none.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Writes one entry of a sensor list. A planar constraint has no reactions out of the plane; a planar joint has.
void outputReaction(const Joint& joint, const Sensor& sensor, int entry, bool planar, OutputCursor& out);
void outputReaction(const Constraint& constraint, const Sensor& sensor, int entry, bool planar, OutputCursor& out);

/// The dynamic outputs of a Joint or a Constraint that has only reaction sensors, in the `sensor` of its compiled
/// record `Engine`.
template <int Dim, class Engine, class Element>
void outputConstraintForces(const Element& element, OutputCursor& out) {
  const Sensor& sensor = *engineOf<Engine>(element).sensor;
  for (int entry = 0; entry < sensor.n; ++entry) outputReaction(element, sensor, entry, Dim == 2, out);
}

}  // namespace dynacore
