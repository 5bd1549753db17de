/*
 * Defines and registers the link with a revolute primitive on the base and a spherical one on the
 * follower, and tells the engine when the tree walks it the other way.
 */
#include "mechanical/blocks/joints/masslessconnector.h"

namespace mech {
namespace {

constexpr CMasslessConnector::Kind kKind = {
    .name = "Revolute-Spherical",
    .baseEnd = PRIMITIVE_REVOLUTE,
    .followerEnd = PRIMITIVE_SPHERICAL,
    .mixCondition = "(pCount == 0) && (wCount == 0) && (rCount == 1) && (sCount == 1)",
    .jointType = JOINT_REVOLUTE_SPHERICAL,
    .cutType = CONSTRAINT_REVOLUTE_SPHERICAL,
};

/// A link with a hinge on the base and a ball on the follower.
class CMasslessRS : public CMasslessConnector {
 public:
  CMasslessRS(const MechObjKernelInterface& kernel, int index) : CMasslessConnector(kernel, index, kKind) {}

  void* buildCompileDataField(RuntimeDataManipulator& manipulator) override {
    // The two ends differ, so direction matters: on a reversed joint the follower, with the ball,
    // is inboard, and inboardT is the orientation of its frame. The flag is settled only once
    // postCompile() has compared the inboard body with the base.
    return records().make(RevoluteSphericalJointEngine{.flip = isReversed(),
                                                       .scale = 1.0,
                                                       .length = buildLength(manipulator),
                                                       .axis = buildAxes(manipulator),
                                                       .inboardT = inboardAxes(manipulator),
                                                       .outboardT = outboardAxes(manipulator),
                                                       .sensor = buildSensorData(manipulator)});
  }
};

using CMasslessRSFactory = FactoryOf<CMasslessRS, CJointFactory>;

const bool kRegistered = registerBlockClass<CMasslessRSFactory>("MasslessRS");

}  // namespace
}  // namespace mech
