/*
 * Moves signals between the block's ports and an element's coordinates and forces. Inputs are
 * walked primitive by primitive and outputs sensor entry by sensor entry, with a cursor stepping
 * along the signal, so the order of reads and writes is the port layout. Sensors are split over
 * two calls, one for position and velocity, the other for accelerations, loads and reactions; each
 * skips the other's entries.
 */
#include "dynacore/dynacore_common/elements/primitives/ports.h"

#include <numbers>

#include "dynacore/dynacore3d/quaternion.h"
#include "dynacore/dynacore_common/elements/reaction_outputs.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

/// What a velocity sensor reports while a primitive is about to move, so that the user's friction law has a sign.
constexpr double kBreakAwayVelocity = 10 * std::numeric_limits<double>::min();

// Takes off or adds whole turns. For 3π/2 the floor of 1.25 gives one turn to take off, hence
// -π/2; for -3π/2 one turn is added, hence π/2.
double wrapAngle(double angle) {
  using std::numbers::pi;
  // Without this test π would lose a turn, since the floor of 2π / 2π is 1, and come out as -π.
  if (angle == pi) return pi;
  if (angle > 0) return angle - 2 * pi * std::floor((angle + pi) / (2 * pi));
  return angle + 2 * pi * std::floor((pi - angle) / (2 * pi));
}

/// One entry of the element's sensor list, for the types that concern a single primitive.
class SensedPrimitive {
 public:
  // Keeps references into the element, so the object must not outlive it; the writers below use a
  // temporary for a single entry.
  SensedPrimitive(const PrimitiveElement& element, int entry)
      : element_(element),
        primitive_(element.primitives.list[placeOf(element.primitives, entry)]),
        scale_(element.primitives.sensor->outputScaling[entry]) {}

  void writePosition(OutputCursor& out) const {
    if (primitive_.kind == PRIMITIVE_WELD) return engineUnreachable();
    if (primitive_.isSpherical()) return out.write(element_.oriented(quaternion()));
    const double position = element_.oriented(element_.positions[primitive_.position]);
    // The wrap works in radians, so it has to come before the scaling.
    out.write(scale_ * (primitive_.kind == PRIMITIVE_REVOLUTE ? wrapAngle(position) : position));
  }

  void writeVelocity(OutputCursor& out) const {
    if (primitive_.isSpherical()) return out.write(element_.oriented(quaternionRate(quaternion(), omega())));
    const double velocity = element_.velocities[primitive_.velocity];
    double value = scale_ * velocity;
    // While breaking away, a velocity that is zero or still has the wrong sign gives way to a tiny
    // one with the right sign. It is set after the scaling but before the orientation, so a
    // reversed block sees the sign flipped.
    if (primitive_.mode == StictionMode::BreakingForward && velocity <= 0) value = kBreakAwayVelocity;
    if (primitive_.mode == StictionMode::BreakingBackward && velocity >= 0) value = -kBreakAwayVelocity;
    out.write(element_.oriented(value));
  }

  void writeAcceleration(OutputCursor& out) const {
    if (primitive_.kind == PRIMITIVE_WELD) return engineUnreachable();
    const double* acceleration = &element_.accelerations[primitive_.velocity];
    if (!primitive_.isSpherical()) return out.write(element_.oriented(scale_ * *acceleration));
    out.write(element_.oriented(quaternionAcceleration(quaternion(), omega(), Vector3::from(acceleration))));
  }

  void writeComputedLoad(OutputCursor& out) const {
    if (primitive_.kind == PRIMITIVE_WELD) return engineUnreachable();
    if (primitive_.isSpherical()) return out.write(Vector3{});
    // A driven or locked primitive reports the force that holds it to its motion; a free one
    // reports the force applied to it.
    const bool held = primitive_.isDriven() || primitive_.isLocked();
    const VelocityArray& forces = held ? element_.drivingForces : element_.appliedForces;
    out.write(element_.oriented(scale_ * forces[primitive_.velocity]));
  }

 private:
  static int placeOf(const Primitives& primitives, int entry) {
    // With a single primitive the entry's place is not looked up.
    return primitives.list.size() == 1 ? 0 : primitives.sensor->primitive[entry];
  }
  Quaternion quaternion() const { return Quaternion::from(&element_.positions[primitive_.position]); }
  Vector3 omega() const { return Vector3::from(&element_.velocities[primitive_.velocity]); }

  const PrimitiveElement& element_;
  const Primitive& primitive_;
  double scale_;
};

}  // namespace

void readMotionInputs(const PrimitiveElement& element, InputCursor& in) {
  const double* scale = element.primitives.motionScaling->real;
  // The scale pointer and the cursor advance together, once per value. Primitives that are not
  // driven use up neither.
  const auto read = [&] { return element.oriented(*scale++ * in.read()); };
  for (const Primitive& primitive : element.primitives.list) {
    if (!primitive.isDriven()) continue;
    element.positions[primitive.position] = read();
    element.velocities[primitive.velocity] = read();
    element.accelerations[primitive.velocity] = read();
  }
}

void readForceInputs(const PrimitiveElement& element, InputCursor& in) {
  const Primitives& primitives = element.primitives;
  const double* scale = primitives.forceScaling->real;
  const auto read = [&] { return element.oriented(*scale++ * in.read()); };
  // The direction of a linked group's friction is unknown at the instant at which it breaks away.
  const bool frictionActs = !primitives.linkAxes || primitives.mechanism->time > primitives.unlockTime;

  for (const Primitive& primitive : primitives.list) {
    if (primitive.isDriven() || primitive.isSpherical()) continue;
    double& force = element.appliedForces[primitive.velocity];
    const bool actuated = primitive.powered == POWERED_FORCE;
    if (actuated) force = read();
    if (!primitive.hasStiction) continue;

    // Read even while the primitive is locked, so that the signal and the scales stay in step for
    // the next one.
    const double friction = read();
    // With an actuator force of 5 and friction of -2, a sliding primitive gets 3, and 5 while
    // locked or at the instant a linked group unlocks. Without an actuator the sum starts from 0,
    // not from the stored force, or friction would pile up from call to call.
    if (!primitive.isLocked()) force = (actuated ? force : 0) + (frictionActs ? friction : 0);
  }
}

void writeKinematicOutputs(const PrimitiveElement& element, OutputCursor& out) {
  const Sensor& sensor = *element.primitives.sensor;
  for (int entry = 0; entry < sensor.n; ++entry) {
    if (sensor.sensorType[entry] == SENSE_POSITION) SensedPrimitive(element, entry).writePosition(out);
    if (sensor.sensorType[entry] == SENSE_VELOCITY) SensedPrimitive(element, entry).writeVelocity(out);
  }
}

template <class Element>
void writeDynamicOutputs(const Element& element, OutputCursor& out) {
  const PrimitiveElement view(element);
  const Sensor& sensor = *view.primitives.sensor;
  const bool planar = isPlanar(*view.primitives.mechanism);
  for (int entry = 0; entry < sensor.n; ++entry) {
    switch (sensor.sensorType[entry]) {
      case SENSE_ACCELERATION: SensedPrimitive(view, entry).writeAcceleration(out); break;
      case SENSE_COMPUTED_LOAD: SensedPrimitive(view, entry).writeComputedLoad(out); break;
      case SENSE_REACTION_FORCE:
      case SENSE_REACTION_MOMENT: outputReaction(element, sensor, entry, planar, out); break;
      default: break;
    }
  }
}

// The template's body is in this source file, so the element types that use it have to be
// instantiated here.
template void writeDynamicOutputs(const Joint&, OutputCursor&);
template void writeDynamicOutputs(const Constraint&, OutputCursor&);

}  // namespace dynacore
