#pragma once

#include "mechanical/blocks/io/sensor.h"

namespace mech {

/// Measures the reaction that a constraint or a driver transmits.
class CConstraintSensor : public CEdgeSensor {
 public:
  CConstraintSensor(const MechObjKernelInterface& kernel, int index) : CEdgeSensor(kernel, index) {}

  MechClass getMechClass() const override { return CONSTRAINTSENSOR; }
  void compile(RuntimeDataManipulator& manipulator) override;
};

}  // namespace mech
