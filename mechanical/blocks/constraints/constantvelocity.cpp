#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/core/units.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

enum StaticIndex { kVelocityUnits = 6, kAngularVelocityUnits };

/// The vector that weighs one of the four velocities, and the axes in which the dialog gives it.
struct Coefficient {
  const char* name;
  int index;
  const char* csysName;
  int csysIndex;
  bool isAngular;
  const char* label;
};

/// In the engine's order.
constexpr Coefficient kCoefficients[] = {
    {"Coef_Omega_Base", 1, "Csys_Omega_Base", 2, true, "Angular Velocity Coefficent for Base"},
    {"Coef_V_Base", 2, "Csys_V_Base", 3, false, "Linear Velocity Coefficent for Base"},
    {"Coef_Omega_Follower", 3, "Csys_Omega_Follower", 4, true, "Angular Velocity Coefficent for Follower"},
    {"Coef_V_Follower", 4, "Csys_V_Follower", 5, false, "Linear Velocity Coefficent for Follower"},
};

/// Prescribes one weighted sum of the linear and angular velocities of its two bodies. A coefficient that is given in a
/// body's axes is turned into world axes at the drawn pose, and does not follow the body from there.
class CCVConstraint : public CConstraint {
 public:
  CCVConstraint(const MechObjKernelInterface& kernel, int index)
      : CConstraint(kernel, index, CONSTRAINT_CONSTANT_VELOCITY, &fEngine) {}

  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override {
    CConstraint::postCompile(manipulator, tree, objects);

    // The dialog relates the velocities in its own units. In SI the angular terms gain the ratio of the two.
    const CompoundStaticData& settings = getStaticData();
    const double linearUnit = UnitTable::getFactor(Quantity::Velocity, settings.getString(kVelocityUnits));
    const double angularUnit =
        UnitTable::getFactor(Quantity::AngularVelocity, settings.getString(kAngularVelocityUnits));

    std::vector<const RuntimeData*> weights;
    for (const Coefficient& coefficient : kCoefficients) {
      const RuntimeData* weight = getRuntimeData().getData(coefficient.index);
      if (coefficient.isAngular && linearUnit != angularUnit) {
        weight = manipulator.scale(weight, linearUnit / angularUnit);
      }
      weights.push_back(axisToWorld(manipulator, settings.getEnum<Csys>(coefficient.csysIndex), weight));
    }
    fEngine.axis = manipulator.handleList(weights);
    describeDriver(manipulator, fEngine);
  }

 private:
  CVConstraintEngine fEngine{};
};

class CCVConstraintFactory : public FactoryOf<CCVConstraint> {
 public:
  CCVConstraintFactory() {
    for (const Coefficient& coefficient : kCoefficients) {
      addStaticParameter(coefficient.csysName, coefficient.csysIndex, CEdge::csysEnumWithWorld());
      addRuntimeParameter(coefficient.name, coefficient.index, RuntimeData::VECTOR3,
                          {MC_InvalidVelocityDriverCoefficient, coefficient.label});
    }
    addStaticParameter("Unit_V", kVelocityUnits, StringParameter::instance());
    addStaticParameter("Unit_Omega", kAngularVelocityUnits, StringParameter::instance());
  }
};

const bool kRegistered = registerBlockClass<CCVConstraintFactory>("ConstantVelocity");

}  // namespace
}  // namespace mech
