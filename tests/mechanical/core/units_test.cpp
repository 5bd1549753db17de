/*
 * Checks conversion factors against values derived from the exact foot, pound and standard
 * gravity, then the rules by which a unit's name is matched.
 */
#include "mechanical/core/units.h"

#include "tests/mechanical/core/raises.h"

namespace mech {
namespace {

using enum Quantity;

constexpr double kFoot = 0.3048;
constexpr double kInch = kFoot / 12;
constexpr double kPound = 0.45359237;
constexpr double kPoundForce = kPound * 9.80665;
constexpr double kSlug = kPoundForce / kFoot;

struct Case {
  Quantity quantity;
  const char* unit;
  double factor = 0;
};

TEST(Units, FactorsAgreeWithTheirDefinitions) {
  const Case cases[] = {{Length, "mi", 5280 * kFoot},
                        {Velocity, "fpm", kFoot / 60},
                        {Velocity, "mph", 5280 * kFoot / 3600},
                        {Acceleration, "km/h-s", 1 / 3.6},
                        {Angle, "deg", std::numbers::pi / 180},
                        {AngularVelocity, "rpm", std::numbers::pi / 30},
                        {Mass, "oz", kPound / 16},
                        {Mass, "slug", kSlug},
                        {Mass, "ton", 2240 * kPound},
                        {Force, "lbf", kPoundForce},
                        {Inertia, "lbm*in^2", kPound * kInch * kInch},
                        {Inertia, "slug-ft^2", kSlug * kFoot * kFoot},
                        {Torque, "in-lb", kPoundForce * kInch}};
  for (const auto& [quantity, unit, factor] : cases) {
    // Dividing makes the tolerance relative, so one bound suits large and small factors alike. It
    // leaves room for table entries rounded to six digits.
    EXPECT_NEAR(UnitTable::getFactor(quantity, unit) / factor, 1, 3e-6) << unit;
  }
}

TEST(Units, AnExactNameWinsAndThenTheLastPrefix) {
  // Case does not matter, and trailing text is ignored: "mm/s" as a length matches "mm" and gives
  // 0.001, not the 1 of "m".
  const Case found[] = {{Length, "M", 1},     {Length, "MM", 0.001},    {Length, "mm/s", 0.001},
                        {Force, "newton", 1}, {Acceleration, "m/s", 1}, {Velocity, "cm/min", 0.000166667}};
  for (const auto& [quantity, unit, factor] : found) {
    EXPECT_EQ(UnitTable::getFactor(quantity, unit), factor) << unit;
  }
  // A leading blank defeats the prefix match, and a unit of another quantity does not count.
  for (const Case& invalid : {Case{Length, ""}, {Length, " m"}, {Acceleration, "mph"}, {AngularAcceleration, "rpm"}}) {
    EXPECT_THAT([&] { UnitTable::getFactor(invalid.quantity, invalid.unit); }, Raises(MC_InvalidUnit)) << invalid.unit;
  }
}

}  // namespace
}  // namespace mech
