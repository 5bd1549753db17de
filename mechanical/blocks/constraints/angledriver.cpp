/*
 * Implements the angle driver, a constraint that hands the engine two axes, one for the base and
 * one for the follower. compile() normalises the axes from the dialog; postCompile() then turns
 * them into world axes and completes the engine record. That order is required, as postCompile()
 * works on the vectors that compile() stored.
 */
#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

enum StaticIndex { kLeftCsys = 2, kRightCsys };
enum RuntimeIndex { kLeftAxis = 1, kRightAxis };

// Shared by the factory and compile(), so an error about an axis names the same body in both
// places.
Message invalidAxis(RuntimeIndex axis) { return {MC_InvalidAngleDriverAxis, axis == kLeftAxis ? "Base" : "Follower"}; }

/// Prescribes the angle between an axis fixed on the base and one fixed on the follower.
class CAngleDriverConstraint : public CConstraint {
 public:
  // The base constructor runs before fEngine is initialised, so it may keep the address but must
  // not read the record yet.
  CAngleDriverConstraint(const MechObjKernelInterface& kernel, int index)
      : CConstraint(kernel, index, CONSTRAINT_ANGLE_DRIVER, &fEngine) {}

  void compile(RuntimeDataManipulator& manipulator) override {
    CConstraint::compile(manipulator);
    fLeftAxis = manipulator.normalise(getRuntimeData().getData(kLeftAxis), invalidAxis(kLeftAxis));
    fRightAxis = manipulator.normalise(getRuntimeData().getData(kRightAxis), invalidAxis(kRightAxis));
  }

  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override {
    CConstraint::postCompile(manipulator, tree, objects);
    const RuntimeData* left = axisToWorld(manipulator, getStaticData().getEnum<Csys>(kLeftCsys), fLeftAxis);
    const RuntimeData* right = axisToWorld(manipulator, getStaticData().getEnum<Csys>(kRightCsys), fRightAxis);
    // Base axis first, then follower.
    fEngine.axis = manipulator.handleList({left, right});
    describeDriver(manipulator, fEngine);
  }

 private:
  AngleDriverConstraintEngine fEngine{};
  const RuntimeData* fLeftAxis = nullptr;
  const RuntimeData* fRightAxis = nullptr;
};

class CAngleDriverFactory : public FactoryOf<CAngleDriverConstraint> {
 public:
  CAngleDriverFactory() {
    addStaticParameter("LeftCsys", kLeftCsys, CEdge::csysEnumWithWorld());
    addStaticParameter("RightCsys", kRightCsys, CEdge::csysEnumWithWorld());
    addRuntimeParameter("LeftAxis", kLeftAxis, RuntimeData::VECTOR3, invalidAxis(kLeftAxis));
    addRuntimeParameter("RightAxis", kRightAxis, RuntimeData::VECTOR3, invalidAxis(kRightAxis));
  }
};

const bool kRegistered = registerBlockClass<CAngleDriverFactory>("AngleDriver");

}  // namespace
}  // namespace mech
