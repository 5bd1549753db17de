#include "mechanical/blocks/io/bodyactuator.h"
#include "mechanical/core/error.h"

namespace mech {
namespace {

constexpr BodyInputs kInputs = {
    .style = "Force",
    .inputs = {{{"Torque", 6, ACTUATE_TORQUE, 3, {"TorqueUnits", 8, Quantity::Torque}},
                {"Force", 5, ACTUATE_FORCE, 3, {"ForceUnits", 7, Quantity::Force}}}},
    .codeOfBoth = ACTUATE_FORCE_AND_TORQUE,
};

/// Applies a torque, a force, or both.
class CBodyActuatorForceTorque : public CBodyActuator {
 public:
  CBodyActuatorForceTorque(const MechObjKernelInterface& kernel, int index) : CBodyActuator(kernel, index, kInputs) {}

  void compile(RuntimeDataManipulator& manipulator) override {
    qvAssert(getStaticData().getString(kActuationStyle) != "Motion", {},
             "Motion actuation on bodies not supported yet");
    CBodyActuator::compile(manipulator);
  }
};

class CBodyActuatorForceTorqueFactory : public FactoryOf<CBodyActuatorForceTorque, CBodyActuatorFactory> {
 public:
  CBodyActuatorForceTorqueFactory() { addInputs(kInputs); }
};

const bool kRegistered = registerBlockClass<CBodyActuatorForceTorqueFactory>("BodyActuatorForceTorque");

}  // namespace
}  // namespace mech
