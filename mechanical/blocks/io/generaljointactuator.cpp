#include "mechanical/blocks/io/jointactuator.h"
#include "mechanical/core/error.h"
#include "mechanical/core/text.h"

namespace mech {
namespace {

using enum Quantity;

constexpr int kActuationStyle = 4;

constexpr JointInput kMotionInputs[] = {
    {{"AngleUnits", 5, Angle}, {"CoordPositionUnits", 8, Length}},
    {{"ArcVelocityUnits", 6, AngularVelocity}, {"VelocityUnits", 9, Velocity}},
    {{"ArcAccelerationUnits", 7, AngularAcceleration}, {"AccelerationUnits", 10, Acceleration}},
};
constexpr JointInput kForceInputs[] = {
    {{"TorqueUnits", 11, Torque}, {"ForceUnits", 12, Force}},
};

/// Prescribes a primitive's motion, or pushes along it.
class CGeneralJointActuator : public CJointActuator {
 public:
  CGeneralJointActuator(const MechObjKernelInterface& kernel, int index) : CJointActuator(kernel, index) {}

  void compile(RuntimeDataManipulator& /*manipulator*/) override {
    const std::string style = lowerCase(getStaticData().getString(kActuationStyle));
    if (style == "motion") {
      fActuationMode = POWERED_DRIVEN;
      addInputs(KINEMATIC_BLOCK, kMotionInputs);
    } else if (style == "force") {
      fActuationMode = POWERED_FORCE;
      addInputs(DYNAMIC_BLOCK, kForceInputs);
    } else {
      failAssertion({}, "bad actuationStyle in joint");
    }
  }

  PoweredCode getActuationMode() const override { return fActuationMode; }

 private:
  PoweredCode fActuationMode = POWERED_FREE;
};

class CGeneralJointActuatorFactory : public FactoryOf<CGeneralJointActuator, CJointActuatorFactory> {
 public:
  CGeneralJointActuatorFactory() {
    addStaticParameter("ActuationStyle", kActuationStyle, StringParameter::instance());
    addInputs(kMotionInputs);
    addInputs(kForceInputs);
  }
};

const bool kRegistered = registerBlockClass<CGeneralJointActuatorFactory>("JointActuator");

}  // namespace
}  // namespace mech
