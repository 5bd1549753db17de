#include "dynacore/dynacore_common/numerics/rotations.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "tests/support/console.h"

namespace dynacore {
namespace {

using ::testing::HasSubstr;

TEST(PlanarAxisRotation, TurnsAboutPlusZAndBackAboutMinusZ) {
  const double angle = std::numbers::pi / 6;
  const test::Console console;
  for (const double axisZ : {1.0, -1.0}) {
    SCOPED_TRACE(axisZ);
    // As the spatial rotation about (0, 0, axisZ) does, in its upper left block.
    const Matrix3 spatial = axisAngleToRotation({0, 0, axisZ}, angle);
    const Matrix2 planar = planarAxisRotation(axisZ, angle);
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) EXPECT_NEAR(planar.columns[j][i], spatial.columns[j][i], 1e-15);
    }
  }
  EXPECT_EQ(console.text, "");
}

TEST(PlanarAxisRotation, ReportsATiltedAxisAndStillTurns) {
  const test::Console console;
  const Matrix2 planar = planarAxisRotation(std::nextafter(1.0, 0.0), std::numbers::pi / 2);
  EXPECT_THAT(console.text, HasSubstr("\tAssertion Failed fabs(axis[2])==1 at line "));
  EXPECT_THAT(console.text, HasSubstr("\tAxis is not parallel to +/- z\n"));
  EXPECT_NEAR(planar.columns[0][1], 1, 1e-12);

  // The tilt scales the angle of the sine, not the sine.
  const Matrix2 halfway = planarAxisRotation(0.5, std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(halfway.columns[0][1], std::sin(std::numbers::pi / 4));
}

}  // namespace
}  // namespace dynacore
