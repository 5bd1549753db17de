/*
 * Flattens the sensors of one edge into parallel arrays, one entry for each output in the order of
 * the add() calls, which finish() then moves into a record, so it comes last and once.
 */
#include "mechanical/blocks/io/sensorrecord.h"

#include "mechanical/blocks/io/sensor.h"
#include "mechanical/compiler/wframe.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {

qvArrayRead* newPlanarTransform(RuntimeDataManipulator& manipulator) {
  const RuntimeData* identity = manipulator.identity();
  return manipulator.handleOf(manipulator.newWorkData(identity->getValueSize(), identity->getValues()));
}

void SensorRecordBuilder::add(const CEdgeSensor& sensor, std::optional<int> primitive) {
  const SensedSideCode side = sensor.getSensedSide();
  const SensedSideCode otherSide = side == SIDE_BASE ? SIDE_FOLLOWER : SIDE_BASE;
  // The axes come from the side as the block names it; only the side code stored below is
  // exchanged on a reversed joint.
  const RuntimeData* axes = sensor.isAbsolute() ? nullptr : fEdge.getFrameOn(side).actOrientation();

  for (int k = 0; k < sensor.getNumIOTypes(); ++k) {
    fAxes.push_back(fManipulator.handleOf(axes));
    fScales.push_back(sensor.getOutputScales()[k]);
    fCodes.push_back(sensor.getIOTypes()[k]);
    fSides.push_back(fReversed ? otherSide : side);
    // A shared item would let one output's change of axes overwrite another's.
    fPlanarTransforms.push_back(newPlanarTransform(fManipulator));
    if (primitive) {
      fPrimitives.push_back(*primitive);
    }
  }
}

Sensor* SensorRecordBuilder::finish(RecordStore& store) {
  // n is read before fCodes is moved from, because the initializers run in the order written.
  return store.make(Sensor{.n = static_cast<int32_t>(fCodes.size()),
                           .T = store.array(std::move(fAxes)),
                           .outputScaling = store.array(std::move(fScales)),
                           .primitive = store.array(std::move(fPrimitives)),
                           .sensorType = store.array(std::move(fCodes)),
                           .sensedSide = store.array(std::move(fSides)),
                           .transform2D = store.array(std::move(fPlanarTransforms))});
}

}  // namespace mech
