#include "mechanical/blocks/io/bodysensor.h"

#include "mechanical/blocks/io/iofactory.h"

namespace mech {
namespace {

using enum Quantity;

constexpr int kReferenceFrame = 2;

// clang-format off
constexpr SensorOutput kOutputs[] = {
    {"CoordPosition",   3, SENSE_POSITION,             KINEMATIC_BLOCK, 3, {{"CoordPositionUnits", 9, Length}}},
    {"Velocity",        4, SENSE_VELOCITY,             KINEMATIC_BLOCK, 3, {{"VelocityUnits", 10, Velocity}}},
    {"Acceleration",    5, SENSE_ACCELERATION,         DYNAMIC_BLOCK,   3, {{"AccelerationUnits", 11, Acceleration}}},
    {"ArcVelocity",     6, SENSE_ANGULAR_VELOCITY,     KINEMATIC_BLOCK, 3, {{"ArcVelocityUnits", 12, AngularVelocity}}},
    {"ArcAcceleration", 7, SENSE_ANGULAR_ACCELERATION, DYNAMIC_BLOCK,   3,
                                                                {{"ArcAccelerationUnits", 13, AngularAcceleration}}},
    {"Pose",            8, SENSE_ORIENTATION,          KINEMATIC_BLOCK, 9, {}},
};
// clang-format on

class CBodySensorFactory : public FactoryOf<CBodySensor, CIOFactory> {
 public:
  CBodySensorFactory() {
    addStaticParameter("ReferenceFrame", kReferenceFrame, StringParameter::instance());
    addOutputs(kOutputs);
  }
};

const bool kRegistered = registerBlockClass<CBodySensorFactory>("BodySensor");

}  // namespace

void CBodySensor::compile(RuntimeDataManipulator& /*manipulator*/) {
  readReferenceFrame(kReferenceFrame);
  readOutputs(kOutputs);
}

}  // namespace mech
