#include "mechanical/blocks/joints/generaljoint.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

/// P1, P2 and R1: slides in a plane and turns about its normal.
class CPlanarJoint : public CGeneralJoint {
 public:
  using CGeneralJoint::CGeneralJoint;

 private:
  void addAxisTests(RuntimeDataManipulator& manipulator) const override {
    manipulator.requireNotAligned(primitiveAxis(0), primitiveAxis(1), kAxisTolerance,
                                  MC_PlanarJointPrismaticAxisAligned);

    // The sliding axes may be oblique, and the alignment measure is for unit vectors.
    const RuntimeData* normal = manipulator.normalise(manipulator.cross(primitiveAxis(0), primitiveAxis(1)),
                                                      MC_PlanarJointPrismaticAxisAligned);
    manipulator.requireAligned(normal, primitiveAxis(2), kAxisTolerance, MC_PlanarJointRevoluteNotOrthogonal);
  }
};

using CPlanarJointFactory = FactoryOf<CPlanarJoint, CJointFactory>;

const bool kRegistered = registerBlockClass<CPlanarJointFactory>("PlanarJoint");

}  // namespace
}  // namespace mech
