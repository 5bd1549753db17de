#include "mechanical/blocks/io/jointactuator.h"
#include "mechanical/blocks/joints/primitive.h"
#include "mechanical/core/error.h"

namespace mech {
namespace {

constexpr int kLockingTolerance = 1;

constexpr JointInput kForceInputs[] = {
    {{"ExternalTorqueUnits", 5, Quantity::Torque}, {"ExternalForceUnits", 4, Quantity::Force}},
    {{"FrictionalTorqueUnits", 7, Quantity::Torque}, {"FrictionalForceUnits", 6, Quantity::Force}},
};

/// The static test value with its upper and lower limit. They are only compared with each other, so they have no unit.
constexpr int kNumEventInputs = 3;

/// Applies an external load and kinetic friction to a primitive, and locks it while static friction holds.
class CJointStictionActuator : public CJointActuator {
 public:
  CJointStictionActuator(const MechObjKernelInterface& kernel, int index) : CJointActuator(kernel, index) {}

  void compile(RuntimeDataManipulator& /*manipulator*/) override {
    qvAssert(primitiveKindOfName(getPrimitiveName()) != PRIMITIVE_SPHERICAL, {}, "Invalid pritive type");
    addInputs(DYNAMIC_BLOCK, kForceInputs);
    for (int i = 0; i < kNumEventInputs; ++i) {
      addInput(EVENT_BLOCK, 1.0);
    }
  }

  PoweredCode getActuationMode() const override { return POWERED_FORCE; }
  bool hasEvents() const override { return true; }
  int getNumZcFunctions() const override { return 4; }
  int getNumModes() const override { return 1; }
  const RuntimeData* getLockTolerance() const override { return getRuntimeData().getData(kLockingTolerance); }
};

class CJointStictionActuatorFactory : public FactoryOf<CJointStictionActuator, CJointActuatorFactory> {
 public:
  CJointStictionActuatorFactory() {
    addRuntimeParameter("LockingTolerance", kLockingTolerance, RuntimeData::SCALAR, MC_InvalidLockingTolerance);
    addInputs(kForceInputs);
  }
};

const bool kRegistered = registerBlockClass<CJointStictionActuatorFactory>("JointStictionActuator");

}  // namespace
}  // namespace mech
