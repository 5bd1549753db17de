#pragma once

#include <span>

#include "mechanical/blocks/io/sensor.h"
#include "mechanical/blocks/mechobjfactory.h"

namespace mech {

/// Declares the dialog of a sensor or an actuator from the tables that its compile step reads.
class CIOFactory : public MechObjFactory {
 protected:
  void addUnits(const UnitsSetting& units) {
    addStaticParameter(units.name, units.dialogIndex, StringParameter::instance());
  }

  void addUnits(std::span<const UnitsSetting> settings) {
    for (const UnitsSetting& units : settings) {
      addUnits(units);
    }
  }

  void addOutputs(std::span<const SensorOutput> outputs) {
    for (const SensorOutput& output : outputs) {
      addStaticParameter(output.name, output.dialogIndex, OnOffBooleanParameter::instance());
      if (output.units) {
        addUnits(*output.units);
      }
    }
  }
};

}  // namespace mech
