/*
 * Defines and registers the link with a spherical primitive at both ends, and replaces the state
 * count and the state managers of CJoint, because the inboard ball is described by two angles.
 */
#include "mechanical/blocks/joints/masslessconnector.h"
#include "mechanical/blocks/states/jointstatemgr.h"

namespace mech {
namespace {

constexpr CMasslessConnector::Kind kKind = {
    .name = "Spherical-Spherical",
    .baseEnd = PRIMITIVE_SPHERICAL,
    .followerEnd = PRIMITIVE_SPHERICAL,
    .mixCondition = "(pCount == 0) && (wCount == 0) && (rCount == 0) && (sCount == 2)",
    .jointType = JOINT_SPHERICAL_SPHERICAL,
    .cutType = CONSTRAINT_SPHERICAL_SPHERICAL,
};

/// A link with a ball at each end. Its spin about its own axis is no coordinate, so the inboard ball has two angles,
/// and only the outboard one a quaternion.
class CMasslessSS : public CMasslessConnector {
 public:
  CMasslessSS(const MechObjKernelInterface& kernel, int index) : CMasslessConnector(kernel, index, kKind) {}

  // Two angles with their rates make 4, and a quaternion with its rate makes 8. The formula in
  // CJoint would count two free balls as 2 * 2 + 6 * 2 = 16.
  int getNumStates() const override { return 12; }

  StateMgrList createStateMgrs() const override {
    // The front of the list is sure to be the inboard end only after postCompile(), which reverses
    // the list where needed. With primitives S1 and S2 on a reversed joint, the managers are made
    // for S2_1, S2_2 and S1.
    const std::string& inboard = getPrimitiveList().getPrimitives().front().getName();
    const std::string& outboard = getPrimitiveList().getPrimitives().back().getName();
    StateMgrList managers;
    managers.push_back(std::make_unique<JointStateMgr>(getName(), inboard + "_1", PRIMITIVE_REVOLUTE));
    managers.push_back(std::make_unique<JointStateMgr>(getName(), inboard + "_2", PRIMITIVE_REVOLUTE));
    managers.push_back(std::make_unique<JointStateMgr>(getName(), outboard, PRIMITIVE_SPHERICAL));
    return managers;
  }

  void* buildCompileDataField(RuntimeDataManipulator& manipulator) override {
    return records().make(SphericalSphericalJointEngine{.length = buildLength(manipulator),
                                                        .scale = 1.0,
                                                        .inboardT = inboardAxes(manipulator),
                                                        .outboardT = outboardAxes(manipulator),
                                                        .sensor = buildSensorData(manipulator)});
  }
};

using CMasslessSSFactory = FactoryOf<CMasslessSS, CJointFactory>;

const bool kRegistered = registerBlockClass<CMasslessSSFactory>("MasslessSS");

}  // namespace
}  // namespace mech
