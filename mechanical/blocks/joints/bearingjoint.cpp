#include "mechanical/blocks/joints/generaljoint.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

/// R1, R2, R3 and P1: a gimbal that slides along its last axis.
class CBearingJoint : public CGeneralJoint {
 public:
  using CGeneralJoint::CGeneralJoint;

 private:
  void addAxisTests(RuntimeDataManipulator& manipulator) const override {
    manipulator.requireAligned(primitiveAxis(2), primitiveAxis(3), kAxisTolerance, MC_BearingJointAxisNotAligned);
  }
};

using CBearingJointFactory = FactoryOf<CBearingJoint, CJointFactory>;

const bool kRegistered = registerBlockClass<CBearingJointFactory>("BearingJoint");

}  // namespace
}  // namespace mech
