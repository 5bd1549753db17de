#include "mechanical/blocks/io/jointactuator.h"

#include "mechanical/blocks/joints/primitive.h"

namespace mech {

const std::string& CJointActuator::getPrimitiveName() const { return getStaticData().getString(kPrimitiveIndex); }

void CJointActuator::addInputs(EngineBlock block, std::span<const JointInput> inputs) {
  const std::optional<PrimitiveCode> kind = primitiveKindOfName(getPrimitiveName());
  if (kind != PRIMITIVE_REVOLUTE && kind != PRIMITIVE_PRISMATIC) {
    return;
  }
  for (const JointInput& input : inputs) {
    addInput(block, factorOf(kind == PRIMITIVE_REVOLUTE ? input.revolute : input.prismatic));
  }
}

void CJointActuator::addInput(EngineBlock block, double factor) {
  fSignalScales.at(block).push_back(factor);
  widen(block, 1);
}

CJointActuatorFactory::CJointActuatorFactory() {
  addStaticParameter("Primitive", CJointActuator::kPrimitiveIndex, StringParameter::instance());
}

void CJointActuatorFactory::addInputs(std::span<const JointInput> inputs) {
  for (const JointInput& input : inputs) {
    addUnits(input.revolute);
    addUnits(input.prismatic);
  }
}

}  // namespace mech
