#include "mechanical/blocks/io/constraintsensor.h"

#include "mechanical/blocks/edge.h"
#include "mechanical/blocks/io/iofactory.h"

namespace mech {
namespace {

enum StaticIndex { kReferenceFrame = 2, kSensedSide };

constexpr SensorOutput kOutputs[] = {
    {"ReactionMoment", 4, SENSE_REACTION_MOMENT, DYNAMIC_BLOCK, 3, {{"MomentUnits", 6, Quantity::Torque}}},
    {"ReactionForce", 5, SENSE_REACTION_FORCE, DYNAMIC_BLOCK, 3, {{"ForceUnits", 7, Quantity::Force}}},
};

class CConstraintSensorFactory : public FactoryOf<CConstraintSensor, CIOFactory> {
 public:
  CConstraintSensorFactory() {
    addStaticParameter("ReferenceFrame", kReferenceFrame, StringParameter::instance());
    addStaticParameter("SensedSide", kSensedSide, CEdge::csysEnumBaseFollower());
    addOutputs(kOutputs);
  }
};

const bool kRegistered = registerBlockClass<CConstraintSensorFactory>("ConstraintSensor");

}  // namespace

void CConstraintSensor::compile(RuntimeDataManipulator& /*manipulator*/) {
  readReferenceFrame(kReferenceFrame);
  readSensedSide(kSensedSide);
  readOutputs(kOutputs);
}

}  // namespace mech
