/*
 * Checks the rotation converters, and the way back from a matrix to axis and angle, against
 * Rodrigues' formula as computed here by turn. Expected matrices come from turn alone or from
 * products of its results, so they do not depend on the converters.
 */
#include "common/math/rotation.h"

#include <gmock/gmock.h>

#include <cmath>
#include <numbers>
#include <string_view>

#include "common/math/small_matrix.h"

namespace common {
namespace {

using testing::DoubleNear;
using testing::Pointwise;
using Matrix = std::array<double, 9>;
using AxisAngle = std::array<double, 4>;
constexpr double kPi = std::numbers::pi;

/// Rodrigues' formula.
Matrix turn(const AxisAngle& u) {
  const double c = std::cos(u[3]);
  const double s = std::sin(u[3]);
  // Matrices are stored by columns: a quarter turn about the third axis gives R[1] = 1 and R[3] =
  // -1.
  const Matrix skew = {0, u[2], -u[1], -u[2], 0, u[0], u[1], -u[0], 0};
  Matrix R = {};
  for (int k = 0; k < 9; ++k) {
    // Entries 0, 4 and 8 form the diagonal.
    R[k] = (k % 4 == 0 ? c : 0) + s * skew[k] + (1 - c) * u[k % 3] * u[k / 3];
  }
  return R;
}

Matrix convert(int rotation, const AxisAngle& values) {
  Matrix R = {};
  kRotationConverters[rotation](values.data(), R.data());
  return R;
}

AxisAngle axisAngleOf(const Matrix& R) {
  AxisAngle result = {};
  rotationMatrixToAxisAngle(R.data(), result.data());
  return result;
}

TEST(Rotation, EulerSequencesAreProductsOfElementaryTurns) {
  // Each name takes four characters with its space, so letter i of sequence r is at 4 * r + i; the
  // rotation constants must keep this order.
  constexpr std::string_view kSequences = "XYX XYZ XZX XZY YXY YXZ YZX YZY ZXY ZXZ ZYX ZYZ";
  const AxisAngle angles = {0.3, -1.1, 2.5};
  for (int rotation = 0; rotation < kQuaternion; ++rotation) {
    Matrix expected = turn({1, 0, 0, 0});
    for (int i = 0; i < 3; ++i) {
      AxisAngle step = {0, 0, 0, angles[i]};
      step[kSequences[4 * rotation + i] - 'X'] = 1;
      const Matrix left = expected;
      qvGeneralMult(expected.data(), left.data(), turn(step).data(), 3, 3, 3, 3, kProductAB);
    }
    EXPECT_THAT(convert(rotation, angles), Pointwise(DoubleNear(1e-15), expected)) << rotation;
  }
}

TEST(Rotation, AQuaternionHasItsScalarLast) {
  const double s = std::sin(0.4);
  // The axis (2, -3, 6) / 7 has length 1, as 4 + 9 + 36 = 49, and the half angle 0.4 stands for a
  // turn of 0.8.
  EXPECT_THAT(convert(kQuaternion, {s * 2 / 7, s * -3 / 7, s * 6 / 7, std::cos(0.4)}),
              Pointwise(DoubleNear(1e-15), turn({2. / 7, -3. / 7, 6. / 7, 0.8})));
}

TEST(Rotation, AxisAngleRebuildsEveryOrientationOfAGridWithHalfTurns) {
  for (int n = 0; n < 512; ++n) {
    // The three octal digits of n count eighths of a turn: n = 100 gives 4, 4 and 1, hence 180,
    // 180 and 45 degrees.
    const Matrix R = convert(kEulerXYZ, {(n & 7) * kPi / 4, (n >> 3 & 7) * kPi / 4, (n >> 6) * kPi / 4});
    const AxisAngle result = axisAngleOf(R);
    // Matrices are compared, not axes, because a half turn has two valid axes.
    ASSERT_THAT(turn(result), Pointwise(DoubleNear(1e-14), R)) << n;
    ASSERT_TRUE(result[3] >= 0 && result[3] <= kPi) << n;
  }
}

TEST(Rotation, AxisAngleSettlesTheAmbiguousCases) {
  const double h = std::sqrt(0.5);
  // Opposite axes describe the same half turn; the one whose first component is positive is
  // expected here.
  EXPECT_THAT(axisAngleOf(turn({-h, h, 0, kPi})), Pointwise(DoubleNear(1e-15), AxisAngle{h, -h, 0, kPi}));
  // Without a turn no axis is defined, and the first one is expected.
  EXPECT_EQ(axisAngleOf(turn({0, 1, 0, 0})), (AxisAngle{1, 0, 0, 0}));
  // The dialogs accept this quaternion, whose matrix has a trace above 3.
  EXPECT_EQ(axisAngleOf(convert(kQuaternion, {0, 0, 0, 1.005})), (AxisAngle{1, 0, 0, 0}));
}

}  // namespace
}  // namespace common
