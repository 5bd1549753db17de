#include "mechanical/blocks/joints/generaljoint.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

/// P1 and P2: slides in a plane without turning.
class CInplaneJoint : public CGeneralJoint {
 public:
  using CGeneralJoint::CGeneralJoint;

 private:
  void addAxisTests(RuntimeDataManipulator& manipulator) const override {
    manipulator.requireNotAligned(primitiveAxis(0), primitiveAxis(1), kAxisTolerance, MC_InplaneJointAxisAligned);
  }
};

using CInplaneJointFactory = FactoryOf<CInplaneJoint, CJointFactory>;

const bool kRegistered = registerBlockClass<CInplaneJointFactory>("InplaneJoint");

}  // namespace
}  // namespace mech
