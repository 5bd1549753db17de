#include "mechanical/blocks/io/jointsensor.h"

#include "mechanical/blocks/io/iofactory.h"
#include "mechanical/blocks/joints/primitive.h"

namespace mech {
namespace {

using enum Quantity;

enum StaticIndex { kPrimitive = 2, kReactionSensedSide = 14, kReactionReferenceFrame = 17 };

// clang-format off
constexpr SensorOutput kRevoluteOutputs[] = {
    {"Angle",           3,  SENSE_POSITION,      KINEMATIC_BLOCK, 1, {{"AngleUnits", 18, Angle}}},
    {"ArcVelocity",     4,  SENSE_VELOCITY,      KINEMATIC_BLOCK, 1, {{"ArcVelocityUnits", 19, AngularVelocity}}},
    {"ArcAcceleration", 5,  SENSE_ACCELERATION,  DYNAMIC_BLOCK,   1,
                                                                {{"ArcAccelerationUnits", 20, AngularAcceleration}}},
    {"Torque",          13, SENSE_COMPUTED_LOAD, DYNAMIC_BLOCK,   1, {{"TorqueUnits", 25, Torque}}},
};
constexpr SensorOutput kPrismaticOutputs[] = {
    {"CoordPosition",   6,  SENSE_POSITION,      KINEMATIC_BLOCK, 1, {{"CoordPositionUnits", 21, Length}}},
    {"Velocity",        7,  SENSE_VELOCITY,      KINEMATIC_BLOCK, 1, {{"VelocityUnits", 22, Velocity}}},
    {"Acceleration",    8,  SENSE_ACCELERATION,  DYNAMIC_BLOCK,   1, {{"AccelerationUnits", 23, Acceleration}}},
    {"Force",           12, SENSE_COMPUTED_LOAD, DYNAMIC_BLOCK,   1, {{"ForceUnits", 24, Force}}},
};
constexpr SensorOutput kSphericalOutputs[] = {
    {"Quaternion",      9,  SENSE_POSITION,      KINEMATIC_BLOCK, 4, {}},
    {"QuaternionDT",    10, SENSE_VELOCITY,      KINEMATIC_BLOCK, 4, {}},
    {"QuaternionDDT",   11, SENSE_ACCELERATION,  DYNAMIC_BLOCK,   4, {}},
};
constexpr SensorOutput kReactionOutputs[] = {
    {"ReactionMoment",  16, SENSE_REACTION_MOMENT, DYNAMIC_BLOCK, 3, {{"ReactionMomentUnits", 27, Torque}}},
    {"ReactionForce",   15, SENSE_REACTION_FORCE,  DYNAMIC_BLOCK, 3, {{"ReactionForceUnits", 26, Force}}},
};
// clang-format on

std::span<const SensorOutput> motionOutputsOf(PrimitiveCode kind) {
  switch (kind) {
    case PRIMITIVE_REVOLUTE: return kRevoluteOutputs;
    case PRIMITIVE_PRISMATIC: return kPrismaticOutputs;
    case PRIMITIVE_SPHERICAL: return kSphericalOutputs;
    case PRIMITIVE_WELD: break;
  }
  return {};
}

class CJointSensorFactory : public FactoryOf<CJointSensor, CIOFactory> {
 public:
  CJointSensorFactory() {
    addStaticParameter("Primitive", kPrimitive, StringParameter::instance());
    addStaticParameter("ReactionSensedSide", kReactionSensedSide, CEdge::csysEnumBaseFollower());
    addStaticParameter("ReactionReferenceFrame", kReactionReferenceFrame, StringParameter::instance());
    addOutputs(kRevoluteOutputs);
    addOutputs(kPrismaticOutputs);
    addOutputs(kSphericalOutputs);
    addOutputs(kReactionOutputs);
  }
};

const bool kRegistered = registerBlockClass<CJointSensorFactory>("JointSensor");

}  // namespace

const std::string& CJointSensor::getPrimitiveName() const { return getStaticData().getString(kPrimitive); }

void CJointSensor::compile(RuntimeDataManipulator& /*manipulator*/) {
  readReferenceFrame(kReactionReferenceFrame);
  readSensedSide(kReactionSensedSide);
  if (const std::optional<PrimitiveCode> kind = primitiveKindOfName(getPrimitiveName())) {
    readOutputs(motionOutputsOf(*kind));
    readOutputs(kReactionOutputs);
  }
}

}  // namespace mech
