#pragma once

#include "mechanical/blocks/io/sensor.h"

namespace mech {

class WFrame;

/// Measures the motion of one working frame of a body.
class CBodySensor : public CSensor {
 public:
  CBodySensor(const MechObjKernelInterface& kernel, int index) : CSensor(kernel, index) {}

  MechClass getMechClass() const override { return BODYSENSOR; }
  void compile(RuntimeDataManipulator& manipulator) override;

  void setFrame(const WFrame& frame) { fFrame = &frame; }
  const WFrame& getFrame() const { return *fFrame; }

 private:
  const WFrame* fFrame = nullptr;
};

}  // namespace mech
