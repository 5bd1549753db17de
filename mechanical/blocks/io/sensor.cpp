/*
 * Turns a sensor's dialog switches into parallel lists of codes and scales, with one entry for
 * each output switched on, in the order offered.
 */
#include "mechanical/blocks/io/sensor.h"

#include "mechanical/blocks/edge.h"
#include "mechanical/parameters/staticdata.h"

namespace mech {

void CSensor::readOutputs(std::span<const SensorOutput> offered) {
  for (const SensorOutput& output : offered) {
    if (getStaticData().getBoolean(output.dialogIndex)) {
      fOutputCodes.push_back(output.code);
      // A unit worth 0.001 in SI gives a scale of 1000.
      fOutputScales.push_back(output.units ? 1.0 / factorOf(*output.units) : 1.0);
      widen(output.block, output.width);
    }
  }
}

void CEdgeSensor::readSensedSide(int dialogIndex) {
  fSensedSide = getStaticData().getEnum<Csys>(dialogIndex) == Csys::kBase ? SIDE_BASE : SIDE_FOLLOWER;
}

}  // namespace mech
