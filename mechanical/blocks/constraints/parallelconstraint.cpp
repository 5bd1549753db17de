/*
 * Registers a constraint on one direction, given in the dialog with the coordinate system it
 * refers to. The direction is normalised in compile and kept in a field, then postCompile converts
 * it to World and hands it to the engine with the sensors.
 */
#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

constexpr int kCsys = 2;
constexpr int kAxis = 1;

/// Keeps a direction that is fixed on the base parallel to the same direction fixed on the follower.
class CParallelConstraint : public CConstraint {
 public:
  CParallelConstraint(const MechObjKernelInterface& kernel, int index)
      : CConstraint(kernel, index, CONSTRAINT_PARALLEL, &fEngine) {}

  void compile(RuntimeDataManipulator& manipulator) override {
    CConstraint::compile(manipulator);
    fParallelAxis = manipulator.normalise(getRuntimeData().getData(kAxis), MC_InvalidParallelConstraintAxis);
  }

  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override {
    CConstraint::postCompile(manipulator, tree, objects);
    const RuntimeData* axis = axisToWorld(manipulator, getStaticData().getEnum<Csys>(kCsys), fParallelAxis);
    // Base and follower share the direction, so the same axis fills both entries of the list.
    fEngine.axis = manipulator.handleList({axis, axis});
    fEngine.sensor = buildSensorData(manipulator);
  }

 private:
  ParallelConstraintEngine fEngine{};
  // Null until compile has run, so postCompile must come after it.
  const RuntimeData* fParallelAxis = nullptr;
};

class CParallelConstraintFactory : public FactoryOf<CParallelConstraint> {
 public:
  CParallelConstraintFactory() {
    addStaticParameter("Csys", kCsys, CEdge::csysEnumWithWorld());
    // An invalid axis is reported with the same message here and when compile normalises it.
    addRuntimeParameter("Axis", kAxis, RuntimeData::VECTOR3, MC_InvalidParallelConstraintAxis);
  }
};

const bool kRegistered = registerBlockClass<CParallelConstraintFactory>("ParallelConstraint");

}  // namespace
}  // namespace mech
