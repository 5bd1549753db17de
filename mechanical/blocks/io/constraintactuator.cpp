#include "mechanical/blocks/io/constraintactuator.h"

#include "mechanical/blocks/io/iofactory.h"
#include "mechanical/core/error.h"

namespace mech {
namespace {

/// Position, velocity and acceleration: first along a line, then about an axis.
constexpr std::size_t kMotionWidth = 3;
constexpr UnitsSetting kUnits[2 * kMotionWidth] = {
    {"CoordPositionUnits", 2, Quantity::Length},        {"VelocityUnits", 3, Quantity::Velocity},
    {"AccelerationUnits", 4, Quantity::Acceleration},   {"AngleUnits", 5, Quantity::Angle},
    {"ArcVelocityUnits", 6, Quantity::AngularVelocity}, {"ArcAccelerationUnits", 7, Quantity::AngularAcceleration},
};

class CConstraintActuatorFactory : public FactoryOf<CConstraintActuator, CIOFactory> {
 public:
  CConstraintActuatorFactory() { addUnits(kUnits); }
};

const bool kRegistered = registerBlockClass<CConstraintActuatorFactory>("ConstraintActuator");

}  // namespace

void CConstraintActuator::compile(RuntimeDataManipulator& /*manipulator*/) {
  for (const UnitsSetting& units : kUnits) {
    fUnitFactors.push_back(factorOf(units));
  }
}

void CConstraintActuator::activate(ConstraintCode type) {
  widen(KINEMATIC_BLOCK, static_cast<int>(getScales(type).size()));
  fActive = true;
}

std::span<const double> CConstraintActuator::getScales(ConstraintCode type) const {
  const std::span<const double> linear = std::span(fUnitFactors).first(kMotionWidth);
  switch (type) {
    case CONSTRAINT_LINEAR_DRIVER:
    case CONSTRAINT_DISTANCE_DRIVER: return linear;
    case CONSTRAINT_CONSTANT_VELOCITY: return linear.subspan(1);
    case CONSTRAINT_ANGLE_DRIVER: return std::span(fUnitFactors).last(kMotionWidth);
    default: failAssertion({}, "Cannot actuate this type of constraint");
  }
}

}  // namespace mech
