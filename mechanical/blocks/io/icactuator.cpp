#include "mechanical/blocks/io/icactuator.h"

#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/core/error.h"

namespace mech {
namespace {

constexpr int kInitialConditions = 2;
constexpr int kInitialValues = 1;

class CIcActuatorFactory : public FactoryOf<CIcActuator> {
 public:
  CIcActuatorFactory() {
    addStaticParameter("InitialConditions", kInitialConditions, primitiveStateStaticPrototype());
    addRuntimeParameter("InitialConditions", kInitialValues, primitiveStateRuntimePrototype(kInitialConditions));
  }
};

const bool kRegistered = registerBlockClass<CIcActuatorFactory>("InitialCondition");

}  // namespace

void CIcActuator::compile(RuntimeDataManipulator& manipulator) {
  fStates = PrimitiveState::buildList(manipulator, *this, getStaticData().getCompound(kInitialConditions),
                                      *getRuntimeData().getCompound(kInitialValues));
}

void CIcActuator::postCompile(RuntimeDataManipulator& /*manipulator*/, const Tree& /*tree*/,
                              const ObjectTable& /*objects*/) {
  failAssertion({}, "postCompile should not be called on CIcActuator.");
}

}  // namespace mech
