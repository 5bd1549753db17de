/*
 * Registers a driver block that acts along one world axis chosen in the dialog. The choice travels
 * as an enum value: the factory maps the text to it, and compile stores it in the engine record
 * together with the matching unit vector. The input and the sensors follow in postCompile.
 */
#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

constexpr int kGlobalCoordinate = 2;

// The values start at 1 and go into the engine record as they are, so renumbering them changes
// what the engine receives.
enum Coordinate { kX = 1, kY, kZ };

RuntimeData* unitVector(RuntimeDataManipulator& manipulator, Coordinate coordinate) {
  switch (coordinate) {
    case kX: return manipulator.newWorkData({1, 0, 0});
    case kY: return manipulator.newWorkData({0, 1, 0});
    case kZ: return manipulator.newWorkData({0, 0, 1});
  }
  // Reached only by a value outside the enum; the function has no vector to return for it.
  failAssertion({}, "Unsupported direction for linear driver");
}

/// Prescribes one world coordinate of the vector between its two points.
class CLinearDriverConstraint : public CConstraint {
 public:
  CLinearDriverConstraint(const MechObjKernelInterface& kernel, int index)
      : CConstraint(kernel, index, CONSTRAINT_LINEAR_DRIVER, &fEngine) {}

  void compile(RuntimeDataManipulator& manipulator) override {
    CConstraint::compile(manipulator);
    // For example, the text Y becomes 2, so type is 2 and the axis is {0, 1, 0}.
    const auto coordinate = getStaticData().getEnum<Coordinate>(kGlobalCoordinate);
    fEngine.type = coordinate;
    fEngine.axis = manipulator.handleOf(unitVector(manipulator, coordinate));
  }

  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override {
    CConstraint::postCompile(manipulator, tree, objects);
    describeDriver(manipulator, fEngine);
  }

 private:
  LinearDriverConstraintEngine fEngine{.scale = 1.0};
};

class CLinearDriverConstraintFactory : public FactoryOf<CLinearDriverConstraint> {
 public:
  CLinearDriverConstraintFactory() { addStaticParameter("GlobalCoordinate", kGlobalCoordinate, &fCoordinates); }

 private:
  EnumStrParameter fCoordinates{{"X", kX}, {"Y", kY}, {"Z", kZ}};
};

const bool kRegistered = registerBlockClass<CLinearDriverConstraintFactory>("LinearDriver");

}  // namespace
}  // namespace mech
