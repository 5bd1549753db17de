#pragma once

#include <array>

#include "mechanical/blocks/io/iofactory.h"

namespace mech {

class WFrame;

/// The two inputs that a body actuator's dialog offers, in signal order.
struct BodyInputs {
  struct Input {
    const char* name;  ///< of its switch
    int dialogIndex;
    BodyActuatorCode code;
    int width;
    UnitsSetting units;
  };

  const char* style;  ///< the only "ActuationStyle" that the class takes
  std::array<Input, 2> inputs;
  BodyActuatorCode codeOfBoth;
};

/// Feeds one or two signals of the dynamic block into a body, at one of its working frames.
class CBodyActuator : public CIO {
 public:
  enum StaticIndex { kActuationStyle = 2, kReferenceFrame };

  MechClass getMechClass() const override { return BODYACTUATOR; }
  void compile(RuntimeDataManipulator& manipulator) override;
  int getNumIOTypes() const override { return 1; }
  std::span<const int32_t> getIOTypes() const override { return {&fCode, 1}; }
  bool isActuator() const override { return true; }

  bool addsMassOrInertia() const { return fInputs.codeOfBoth == ACTUATE_MASS_AND_INERTIA; }
  /// The number of values with both inputs on.
  int getFullWidth() const { return fInputs.inputs[0].width + fInputs.inputs[1].width; }
  /// The factor to SI of each input that is on.
  const RuntimeData* getInputScaling() const { return fInputScaling; }
  /// Whether the inputs are given in world axes, rather than in those of the frame.
  bool isAbsolute() const { return fAbsolute; }

  void setFrame(const WFrame& frame) { fFrame = &frame; }
  const WFrame& getFrame() const { return *fFrame; }

 protected:
  CBodyActuator(const MechObjKernelInterface& kernel, int index, const BodyInputs& inputs)
      : CIO(kernel, index), fInputs(inputs) {}

 private:
  const BodyInputs& fInputs;
  int32_t fCode = 0;
  const RuntimeData* fInputScaling = nullptr;
  bool fAbsolute = false;
  const WFrame* fFrame = nullptr;
};

class CBodyActuatorFactory : public CIOFactory {
 protected:
  CBodyActuatorFactory();

  void addInputs(const BodyInputs& inputs);
};

}  // namespace mech
