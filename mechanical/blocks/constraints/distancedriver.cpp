/*
 * Registers a driver block whose record is completed in postCompile, where the base class sets the
 * joints and points before the input and sensors are added.
 */
#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/mechobjfactory.h"

namespace mech {
namespace {

/// Prescribes the distance between its two points.
class CDistanceDriverConstraint : public CConstraint {
 public:
  CDistanceDriverConstraint(const MechObjKernelInterface& kernel, int index)
      : CConstraint(kernel, index, CONSTRAINT_DISTANCE_DRIVER, &fEngine) {}

  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override {
    CConstraint::postCompile(manipulator, tree, objects);
    // Without an actuator, inputScaling1 stays null; with several, the scales come from the first
    // one.
    describeDriver(manipulator, fEngine);
  }

 private:
  DistanceDriverConstraintEngine fEngine{.scale = 1.0};
};

using CDistanceDriverConstraintFactory = FactoryOf<CDistanceDriverConstraint>;

const bool kRegistered = registerBlockClass<CDistanceDriverConstraintFactory>("DistanceDriver");

}  // namespace
}  // namespace mech
