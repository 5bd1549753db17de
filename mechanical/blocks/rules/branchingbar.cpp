#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/core/error.h"

namespace mech {
namespace {

/// A drawing aid that fans one port out to several sensors and actuators. The connection rules merge it into the block
/// on its left side.
class BranchingBar : public MechObj {
 public:
  BranchingBar(const MechObjKernelInterface& kernel, int index) : MechObj(kernel, index) {}

  MechClass getMechClass() const override { return BRANCHINGBAR; }
  void compile(RuntimeDataManipulator& /*manipulator*/) override {}
  void postCompile(RuntimeDataManipulator& /*manipulator*/, const Tree& /*tree*/,
                   const ObjectTable& /*objects*/) override {
    failAssertion({}, "postCompile should not be called on BranchingBar.");
  }
};

using BranchingBarFactory = FactoryOf<BranchingBar>;

const bool kRegistered = registerBlockClass<BranchingBarFactory>("BranchingBar");

}  // namespace
}  // namespace mech
