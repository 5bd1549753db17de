#pragma once

#include <array>
#include <vector>

#include "mechanical/blocks/io/iofactory.h"

namespace mech {

/// One value of a joint actuator's signal, by its unit on each kind of primitive.
struct JointInput {
  UnitsSetting revolute;
  UnitsSetting prismatic;
};

/// Drives one revolute or prismatic primitive of a joint. The first letter of the primitive's name decides which units
/// apply; with any letter but R and P the actuator takes no signals, and the joint refuses it.
class CJointActuator : public CIO {
 public:
  static constexpr int kPrimitiveIndex = 2;

  MechClass getMechClass() const override { return JOINTACTUATOR; }
  int getNumIOTypes() const override { return 1; }
  bool isActuator() const override { return true; }

  const std::string& getPrimitiveName() const;
  /// The factor to SI of each value that the actuator takes from an engine block.
  std::span<const double> getSignalSlot(EngineBlock block) const { return fSignalScales.at(block); }

  virtual PoweredCode getActuationMode() const = 0;
  virtual bool hasEvents() const { return false; }
  virtual int getNumZcFunctions() const { return 0; }
  virtual int getNumModes() const { return 0; }
  /// The speed below which the primitive may lock; null for an actuator that never locks it.
  virtual const RuntimeData* getLockTolerance() const { return nullptr; }

 protected:
  CJointActuator(const MechObjKernelInterface& kernel, int index) : CIO(kernel, index) {}

  void addInputs(EngineBlock block, std::span<const JointInput> inputs);
  void addInput(EngineBlock block, double factor);

 private:
  std::array<std::vector<double>, NUM_ENGINE_BLOCKS> fSignalScales;
};

class CJointActuatorFactory : public CIOFactory {
 protected:
  CJointActuatorFactory();

  void addInputs(std::span<const JointInput> inputs);
};

}  // namespace mech
