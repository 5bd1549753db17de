/*
 * Translates the compiled description of a general joint or a screw into one common list of
 * primitives, which the rest of the code walks. Appending a primitive also numbers its
 * coordinates, so list order fixes the layout of the position and velocity arrays. Initial
 * conditions are copied in separately, once those arrays exist.
 */
#include "dynacore/dynacore_common/elements/primitives/primitives.h"

namespace dynacore {
namespace {

/// A missing list holds no code.
bool holds(const IndexArrayRead* list, int place, int code) { return list != nullptr && list->index[place] == code; }

/// What the compiled general joint and the compiled screw have in common.
template <class Engine>
Primitives describePorts(const Engine& engine, const Mechanism& mechanism) {
  Primitives primitives;
  primitives.sensor = engine.sensor;
  primitives.motionScaling = engine.inputScaling1;
  primitives.forceScaling = engine.inputScaling2;
  primitives.stictionScaling = engine.inputScaling3;
  primitives.lockTolerance = engine.lockTolerance;
  // A pointer is kept, not a copy, so the mechanism must outlive the description.
  primitives.mechanism = &mechanism;
  return primitives;
}

}  // namespace

void Primitives::append(Primitive primitive) {
  // The counts so far are the first unused places. A revolute, a spherical and a prismatic
  // primitive in turn start at positions 0, 1 and 5, and at velocities 0, 1 and 4.
  primitive.position = positionCount;
  primitive.velocity = velocityCount;
  positionCount += primitive.positionCount();
  velocityCount += primitive.velocityCount();
  list.push_back(primitive);
}

Primitives describePrimitives(const GeneralJointEngine& engine, const Mechanism& mechanism) {
  Primitives primitives = describePorts(engine, mechanism);
  primitives.linkAxes = engine.linkAxesForEvents != 0;

  const int count = engine.primitives != nullptr ? engine.primitives->n : 0;
  int nextAxis = 0;
  for (int i = 0; i < count; ++i) {
    Primitive primitive;
    primitive.kind = static_cast<PrimitiveCode>(engine.primitives->type[i]);
    if (engine.poweredList != nullptr) primitive.powered = static_cast<PoweredCode>(engine.poweredList->index[i]);
    primitive.hasStiction = holds(engine.eventList, i, EVENT_STICTION);
    primitive.hasInitialCondition = holds(engine.icpoweredList, i, POWERED_DRIVEN);
    if (primitive.kind == PRIMITIVE_REVOLUTE || primitive.kind == PRIMITIVE_PRISMATIC) {
      // Axes are stored for revolute and prismatic primitives alone, hence the separate counter: a
      // revolute that follows a spherical primitive takes axis 0, not 1. The world axis merely
      // starts out equal to the drawn one.
      primitive.axis = primitive.worldAxis = vectorOf(engine.axis->subaxis[nextAxis++]);
    }
    primitives.append(primitive);
  }
  return primitives;
}

Primitives describePrimitives(const ScrewJointEngine& engine, const Mechanism& mechanism) {
  Primitives primitives = describePorts(engine, mechanism);
  primitives.staysLockedInBalance = true;

  // A screw has a single primitive, so its codes are plain values and not lists to index.
  Primitive turn;
  turn.kind = PRIMITIVE_REVOLUTE;
  turn.powered = static_cast<PoweredCode>(engine.poweredList);
  turn.hasStiction = engine.event != 0;
  turn.hasInitialCondition = engine.icpoweredList == POWERED_DRIVEN;
  turn.axis = turn.worldAxis = vectorOf(engine.axis->subaxis[0]);
  primitives.append(turn);
  return primitives;
}

void applyInitialConditions(const PrimitiveElement& element, const qvArrayRead* positions,
                            const qvArrayRead* velocities) {
  for (int i = 0; i < element.primitives.list.size(); ++i) {
    const Primitive& primitive = element.primitives.list[i];
    if (primitive.isSpherical() || !primitive.hasInitialCondition) continue;
    // The values are indexed by primitive, not by coordinate. A prismatic primitive after a
    // spherical one reads entry 1 but writes position 4. An absent array leaves the stored values
    // as they are.
    if (isPresent(positions)) element.positions[primitive.position] = element.oriented(positions->real[i]);
    if (isPresent(velocities)) element.velocities[primitive.velocity] = element.oriented(velocities->real[i]);
  }
}

}  // namespace dynacore
