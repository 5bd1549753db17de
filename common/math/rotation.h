// Orientations as rotation matrices: nine doubles, column-major. Angles are radians.
#pragma once

#include <array>

namespace common {

/// The ways of giving an orientation. The numbers appear in generated code.
enum RotationIndex : int {
  kEulerXYX,
  kEulerXYZ,
  kEulerXZX,
  kEulerXZY,
  kEulerYXY,
  kEulerYXZ,
  kEulerYZX,
  kEulerYZY,
  kEulerZXY,
  kEulerZXZ,
  kEulerZYX,
  kEulerZYZ,
  kQuaternion,
  kRotationMatrix,
  NUM_ROTATIONS
};

using RotationConverter = void (*)(const double* values, double* rotation);

// The sequence A-B-C gives R = RA(angles[0]) RB(angles[1]) RC(angles[2]).
void EulerXYXToRotationMatrix(const double* angles, double* rotation);
void EulerXYZToRotationMatrix(const double* angles, double* rotation);
void EulerXZXToRotationMatrix(const double* angles, double* rotation);
void EulerXZYToRotationMatrix(const double* angles, double* rotation);
void EulerYXYToRotationMatrix(const double* angles, double* rotation);
void EulerYXZToRotationMatrix(const double* angles, double* rotation);
void EulerYZXToRotationMatrix(const double* angles, double* rotation);
void EulerYZYToRotationMatrix(const double* angles, double* rotation);
void EulerZXYToRotationMatrix(const double* angles, double* rotation);
void EulerZXZToRotationMatrix(const double* angles, double* rotation);
void EulerZYXToRotationMatrix(const double* angles, double* rotation);
void EulerZYZToRotationMatrix(const double* angles, double* rotation);

/// The quaternion is (x, y, z, w), scalar last. It is not normalised: a norm of n gives n^2 times a rotation.
void QuatToRotationMatrix(const double* quaternion, double* rotation);

void copyRotationMatrix(const double* matrix, double* rotation);

/// Indexed by RotationIndex.
inline constexpr std::array<RotationConverter, NUM_ROTATIONS> kRotationConverters = {
    EulerXYXToRotationMatrix, EulerXYZToRotationMatrix, EulerXZXToRotationMatrix, EulerXZYToRotationMatrix,
    EulerYXYToRotationMatrix, EulerYXZToRotationMatrix, EulerYZXToRotationMatrix, EulerYZYToRotationMatrix,
    EulerZXYToRotationMatrix, EulerZXZToRotationMatrix, EulerZYXToRotationMatrix, EulerZYZToRotationMatrix,
    QuatToRotationMatrix,     copyRotationMatrix};

/// Writes a unit axis, then the angle in [0, pi]. No rotation gives (1, 0, 0, 0); at a half turn, where both
/// directions serve, the first non-zero component of the axis is positive.
void rotationMatrixToAxisAngle(const double* rotation, double* axisAngle);

}  // namespace common
