/*
 * Turns the load that a joint or constraint carries into one sensor entry. The outputReaction
 * overloads pick the load and the joint whose body it acts on by the sensed side; writeLoad then
 * selects force or moment, scales it and rotates it.
 */
#include "dynacore/dynacore_common/elements/reaction_outputs.h"

#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

/// `load` acts on the body that `carrier` carries.
void writeLoad(const Load<3>& load, const Joint& carrier, const Sensor& sensor, int entry, bool planar,
               OutputCursor& out) {
  const int type = sensor.sensorType[entry];
  // Any other sensor type is reported before anything is written.
  if (type != SENSE_REACTION_FORCE && type != SENSE_REACTION_MOMENT) return engineUnreachable();
  const Vector3 value = sensor.outputScaling[entry] * (type == SENSE_REACTION_FORCE ? load.force : load.moment);

  if (isPresent(sensor.T[entry])) {
    // Read from the inside out: world axes to the carrier body's axes, then to those of the
    // sensor's frame.
    out.write(transposeTimes(matrixOf(sensor.T[entry]), transposeTimes(carrier.data->rotation, value)));
  } else {
    out.write(planar ? transposeTimes(matrixOf(sensor.transform2D[entry]), value) : value);
  }
}

}  // namespace

void outputReaction(const Joint& joint, const Sensor& sensor, int entry, bool planar, OutputCursor& out) {
  const bool inboard = sensor.sensedSide[entry] == SIDE_BASE;
  const Load<3>& load = inboard ? joint.input->reactionLoad : joint.input->transmittedLoad;
  // On the base side the load acts on the preceding body, so the rotation must come from `pred`.
  writeLoad(load, inboard ? *joint.pred : joint, sensor, entry, planar, out);
}

void outputReaction(const Constraint& constraint, const Sensor& sensor, int entry, bool planar, OutputCursor& out) {
  const bool base = sensor.sensedSide[entry] == SIDE_BASE;
  const Load<3>& load = base ? constraint.input->reactionLoad1 : constraint.input->reactionLoad2;
  const Joint& carrier = base ? *constraint.joint1 : *constraint.joint2;
  // Cutting the load to its planar part and embedding it again zeroes whatever the out-of-plane
  // components held.
  writeLoad(planar ? embed(inDim<2>(load)) : load, carrier, sensor, entry, planar, out);
}

}  // namespace dynacore
