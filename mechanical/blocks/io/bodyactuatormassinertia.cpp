#include "mechanical/blocks/io/bodyactuator.h"

namespace mech {
namespace {

constexpr BodyInputs kInputs = {
    .style = "MassInertia",
    .inputs = {{{"Mass", 5, ACTUATE_MASS, 1, {"MassUnits", 7, Quantity::Mass}},
                {"Inertia", 6, ACTUATE_INERTIA, 9, {"InertiaUnits", 8, Quantity::Inertia}}}},
    .codeOfBoth = ACTUATE_MASS_AND_INERTIA,
};

/// Adds a varying mass, inertia, or both.
class CBodyActuatorMassInertia : public CBodyActuator {
 public:
  CBodyActuatorMassInertia(const MechObjKernelInterface& kernel, int index) : CBodyActuator(kernel, index, kInputs) {}
};

class CBodyActuatorMassInertiaFactory : public FactoryOf<CBodyActuatorMassInertia, CBodyActuatorFactory> {
 public:
  CBodyActuatorMassInertiaFactory() { addInputs(kInputs); }
};

const bool kRegistered = registerBlockClass<CBodyActuatorMassInertiaFactory>("BodyActuatorMassInertia");

}  // namespace
}  // namespace mech
