/*
 * Defines and registers the link with a revolute primitive at both ends, whose record holds a
 * length, the axes and a sensor part.
 */
#include "mechanical/blocks/joints/masslessconnector.h"

namespace mech {
namespace {

// The base class keeps a reference to this, so it has to outlive the blocks. The check uses the
// two ends, and mixCondition is only the text of its report, so they must change together.
constexpr CMasslessConnector::Kind kKind = {
    .name = "Revolute-Revolute",
    .baseEnd = PRIMITIVE_REVOLUTE,
    .followerEnd = PRIMITIVE_REVOLUTE,
    .mixCondition = "(pCount == 0) && (wCount == 0) && (rCount == 2) && (sCount == 0)",
    .jointType = JOINT_REVOLUTE_REVOLUTE,
    .cutType = CONSTRAINT_REVOLUTE_REVOLUTE,
};

/// A link with a hinge at each end.
class CMasslessRR : public CMasslessConnector {
 public:
  CMasslessRR(const MechObjKernelInterface& kernel, int index) : CMasslessConnector(kernel, index, kKind) {}

  void* buildCompileDataField(RuntimeDataManipulator& manipulator) override {
    return records().make(RevoluteRevoluteJointEngine{.scale = 1.0,
                                                      .length = buildLength(manipulator),
                                                      .axis = buildAxes(manipulator),
                                                      .sensor = buildSensorData(manipulator)});
  }
};

using CMasslessRRFactory = FactoryOf<CMasslessRR, CJointFactory>;

const bool kRegistered = registerBlockClass<CMasslessRRFactory>("MasslessRR");

}  // namespace
}  // namespace mech
