#include "mechanical/blocks/io/bodyactuator.h"

#include <vector>

#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {

void CBodyActuator::compile(RuntimeDataManipulator& manipulator) {
  const CompoundStaticData& settings = getStaticData();
  qvAssert(settings.getString(kActuationStyle) == fInputs.style, {}, "Unknown actuator type");
  fAbsolute = readsAbsolute(kReferenceFrame);

  std::vector<double> factors;
  for (const BodyInputs::Input& input : fInputs.inputs) {
    if (settings.getBoolean(input.dialogIndex)) {
      fCode = factors.empty() ? input.code : fInputs.codeOfBoth;
      factors.push_back(factorOf(input.units));
      widen(DYNAMIC_BLOCK, input.width);
    }
  }
  qvAssert(!factors.empty(), {}, "Bad ioType in CBodyActuator");
  fInputScaling = manipulator.newWorkData(static_cast<int>(factors.size()), factors.data());
  markCompiled();
}

CBodyActuatorFactory::CBodyActuatorFactory() {
  addStaticParameter("ActuationStyle", CBodyActuator::kActuationStyle, StringParameter::instance());
  addStaticParameter("ReferenceFrame", CBodyActuator::kReferenceFrame, StringParameter::instance());
}

void CBodyActuatorFactory::addInputs(const BodyInputs& inputs) {
  for (const BodyInputs::Input& input : inputs.inputs) {
    addStaticParameter(input.name, input.dialogIndex, OnOffBooleanParameter::instance());
    addUnits(input.units);
  }
}

}  // namespace mech
