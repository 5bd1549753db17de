/*
 * Builds column-major rotation matrices from Euler angles, quaternions or a given matrix, and
 * turns a rotation matrix back into an axis and an angle. The Euler functions hand their axis
 * sequence to eulerToRotationMatrix, which starts from the identity and has turnAbout
 * post-multiply one turn at a time. The way back goes through quaternionOf, which flushes rounding
 * noise to exact zeros so that rotationMatrixToAxisAngle can compare with 0.
 */
#include "common/math/rotation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/math/small_matrix.h"

namespace common {
namespace {

// The values are used as column numbers by turnAbout, so they must stay 0, 1 and 2.
enum Axis { kX, kY, kZ };

/// Below this, a component of a unit quaternion is only the rounding of the matrix that it came from.
constexpr double kRoundingNoise = 4 * std::numeric_limits<double>::epsilon();

/// R = R Raxis(angle), which mixes the two columns across the axis.
void turnAbout(Axis axis, double angle, double* R) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  // Taking the other two columns in cyclic order gives the sine the same sign for each axis: kY
  // takes columns 2 and 0, not 0 and 2.
  double* first = R + 3 * ((axis + 1) % 3);
  double* second = R + 3 * ((axis + 2) % 3);
  for (int i = 0; i < 3; ++i) {
    const double turned = c * first[i] + s * second[i];
    second[i] = c * second[i] - s * first[i];
    first[i] = turned;
  }
}

// Angles are still read after R is first written, so the two must not overlap.
void eulerToRotationMatrix(const std::array<Axis, 3>& axes, const double* angles, double* R) {
  constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  copyRotationMatrix(kIdentity, R);
  for (int i = 0; i < 3; ++i) {
    turnAbout(axes[i], angles[i], R);
  }
}

/// The unit quaternion (x, y, z, w) of R, up to its sign. Each row of the table is 4 q[i] q; the one of the largest
/// component is the best conditioned.
std::array<double, 4> quaternionOf(const double* R) {
  const std::array<double, 4> rows[4] = {
      {1 + R[0] - R[4] - R[8], R[1] + R[3], R[2] + R[6], R[5] - R[7]},
      {R[1] + R[3], 1 - R[0] + R[4] - R[8], R[5] + R[7], R[6] - R[2]},
      {R[2] + R[6], R[5] + R[7], 1 - R[0] - R[4] + R[8], R[1] - R[3]},
      {R[5] - R[7], R[6] - R[2], R[1] - R[3], 1 + R[0] + R[4] + R[8]},
  };
  // The diagonal entries sum to 4, so the largest is at least 1 and the norm below cannot be 0.
  int largest = 0;
  for (int i = 1; i < 4; ++i) {
    if (rows[i][i] > rows[largest][largest]) {
      largest = i;
    }
  }
  std::array<double, 4> q = rows[largest];
  const double norm = twonorm(q.data(), 4);
  for (double& component : q) {
    component = std::abs(component) < kRoundingNoise * norm ? 0 : component / norm;
  }
  return q;
}

}  // namespace

void EulerXYXToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kX, kY, kX}, angles, rotation);
}

void EulerXYZToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kX, kY, kZ}, angles, rotation);
}

void EulerXZXToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kX, kZ, kX}, angles, rotation);
}

void EulerXZYToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kX, kZ, kY}, angles, rotation);
}

void EulerYXYToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kY, kX, kY}, angles, rotation);
}

void EulerYXZToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kY, kX, kZ}, angles, rotation);
}

void EulerYZXToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kY, kZ, kX}, angles, rotation);
}

void EulerYZYToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kY, kZ, kY}, angles, rotation);
}

void EulerZXYToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kZ, kX, kY}, angles, rotation);
}

void EulerZXZToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kZ, kX, kZ}, angles, rotation);
}

void EulerZYXToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kZ, kY, kX}, angles, rotation);
}

void EulerZYZToRotationMatrix(const double* angles, double* rotation) {
  eulerToRotationMatrix({kZ, kY, kZ}, angles, rotation);
}

// The diagonal uses all four squares instead of assuming that they sum to 1, so the scale is
// uniform: (0, 0, 0, 2) gives 4 times the identity.
void QuatToRotationMatrix(const double* quaternion, double* rotation) {
  const double x = quaternion[0];
  const double y = quaternion[1];
  const double z = quaternion[2];
  const double w = quaternion[3];
  rotation[0] = w * w + x * x - y * y - z * z;
  rotation[1] = 2 * (x * y + w * z);
  rotation[2] = 2 * (x * z - w * y);
  rotation[3] = 2 * (x * y - w * z);
  rotation[4] = w * w - x * x + y * y - z * z;
  rotation[5] = 2 * (y * z + w * x);
  rotation[6] = 2 * (x * z + w * y);
  rotation[7] = 2 * (y * z - w * x);
  rotation[8] = w * w - x * x - y * y + z * z;
}

// matCopy takes its destination first, hence the swapped arguments.
void copyRotationMatrix(const double* matrix, double* rotation) { matCopy(rotation, matrix, 3, 3); }

void rotationMatrixToAxisAngle(const double* rotation, double* axisAngle) {
  const std::array<double, 4> q = quaternionOf(rotation);
  const double halfSine = twonorm(q.data(), 3);
  // Without a vector part there is no direction to normalise, and the division below would be 0 /
  // 0.
  if (halfSine == 0) {
    constexpr double kNoRotation[4] = {1, 0, 0, 0};
    std::copy_n(kNoRotation, 4, axisAngle);
    return;
  }

  // Of q and -q, take the one whose first non-zero component in the order w, x, y, z is positive.
  const double leading = q[3] != 0 ? q[3] : *std::ranges::find_if(q, [](double value) { return value != 0; });
  for (int i = 0; i < 3; ++i) {
    // The test for 0 avoids a result of -0 when the divisor is negative. A quarter turn about -x
    // gives q = (0.707, 0, 0, -0.707), so leading is negative and the axis becomes (-1, 0, 0).
    axisAngle[i] = q[i] == 0 ? 0 : q[i] / std::copysign(halfSine, leading);
  }
  // The absolute value goes with the sign chosen above and keeps the angle from exceeding pi.
  axisAngle[3] = 2 * std::atan2(halfSine, std::abs(q[3]));
}

}  // namespace common
