#pragma once

#include "mechanical/blocks/io/sensor.h"

namespace mech {

/// Measures one primitive of a joint, and the joint's reaction.
class CJointSensor : public CEdgeSensor {
 public:
  CJointSensor(const MechObjKernelInterface& kernel, int index) : CEdgeSensor(kernel, index) {}

  MechClass getMechClass() const override { return JOINTSENSOR; }
  void compile(RuntimeDataManipulator& manipulator) override;

  const std::string& getPrimitiveName() const;
};

}  // namespace mech
