/*
 * Answers questions about a representation from one table indexed by rotation: the name of its
 * converter, its label, its shape and the tests its values need. Each lookup passes the index
 * through checked before using it. The Euler sequences precede the quaternion and the matrix,
 * which is what lets a single comparison tell angles from other values.
 */
#include "mechanical/parameters/transformation.h"

#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

constexpr double kQuaternionTolerance = 0.01;
constexpr double kMatrixTolerance = 0.05;

// The tolerance applies to the norm, not to its square: a norm of 1.008 is 0.008 from 1, while its
// square, about 1.016, would be off by more than 0.01. The root overwrites the dot product in
// place.
void checkUnitQuaternion(RuntimeDataManipulator& manipulator, const RuntimeData* quaternion) {
  RuntimeData* norm = manipulator.dot(quaternion, quaternion);
  manipulator.sqrt(norm, norm);
  manipulator.requireNear(norm, kQuaternionTolerance, MC_NonUnitQuat);
}

// Neither test is enough alone. The reflection diag(1, 1, -1) has R'R equal to the identity but
// determinant -1, while diag(2, 0.5, 1) has determinant 1 but R'R = diag(4, 0.25, 1).
void checkRotationMatrix(RuntimeDataManipulator& manipulator, const RuntimeData* R) {
  manipulator.requireNear(manipulator.det3by3(R), kMatrixTolerance, MC_NonOrthoRotMat);
  manipulator.requireNearIdentity(manipulator.transform(R, R, kProductAtB), kMatrixTolerance, MC_NonOrthoRotMat);
}

struct Representation {
  const char* functionName;
  const char* label;
  RuntimeData::Type shape = RuntimeData::VECTOR3;
  void (*check)(RuntimeDataManipulator& manipulator, const RuntimeData* values) = nullptr;
};

// A row's position is its rotation index, so rows must keep the order of common::RotationIndex.
// The Euler rows rely on the member defaults: a three-element vector and no check.
constexpr Representation kRepresentations[common::NUM_ROTATIONS] = {
    {"EulerXYXToRotationMatrix", "Euler X-Y-X"},
    {"EulerXYZToRotationMatrix", "Euler X-Y-Z"},
    {"EulerXZXToRotationMatrix", "Euler X-Z-X"},
    {"EulerXZYToRotationMatrix", "Euler X-Z-Y"},
    {"EulerYXYToRotationMatrix", "Euler Y-X-Y"},
    {"EulerYXZToRotationMatrix", "Euler Y-X-Z"},
    {"EulerYZXToRotationMatrix", "Euler Y-Z-X"},
    {"EulerYZYToRotationMatrix", "Euler Y-Z-Y"},
    {"EulerZXYToRotationMatrix", "Euler Z-X-Y"},
    {"EulerZXZToRotationMatrix", "Euler Z-X-Z"},
    {"EulerZYXToRotationMatrix", "Euler Z-Y-X"},
    {"EulerZYZToRotationMatrix", "Euler Z-Y-Z"},
    {"QuatToRotationMatrix", "Quaternion", RuntimeData::VECTOR4, checkUnitQuaternion},
    {"RotMToRotationMatrix", "3x3 Transform", RuntimeData::MATRIX3X3, checkRotationMatrix},
};

int checked(int rotation) {
  qvAssert(rotation >= 0 && rotation < common::NUM_ROTATIONS, "rotn < NUM_ROTATIONS");
  return rotation;
}

}  // namespace

common::RotationConverter rotationToMatrix(int rotation) {
  return checked(rotation) == common::kRotationMatrix ? RotMToRotationMatrix : common::kRotationConverters[rotation];
}

const char* rotationFunctionName(int rotation) { return kRepresentations[checked(rotation)].functionName; }

const char* rotationLabel(int rotation) { return kRepresentations[checked(rotation)].label; }

RuntimeData::Type rotationShape(int rotation) { return kRepresentations[checked(rotation)].shape; }

bool rotationUsesAngles(int rotation) { return checked(rotation) < common::kQuaternion; }

// Built on the first call and kept until the program ends, since a StaticParameterTable needs its
// kinds to outlive it. "Euler X-Y-Z" maps to 1.
const EnumStrParameter* rotationLabelTable() {
  static const EnumStrParameter kTable = [] {
    EnumStrParameter table;
    for (int rotation = 0; rotation < common::NUM_ROTATIONS; ++rotation) {
      table.addEntry(rotationLabel(rotation), rotation);
    }
    return table;
  }();
  return &kTable;
}

void appendRotationCheck(int rotation, RuntimeDataManipulator& manipulator, const RuntimeData* values) {
  // Euler angles have no check, so nothing is appended for them.
  if (const auto check = kRepresentations[checked(rotation)].check) {
    check(manipulator, values);
  }
}

void RotMToRotationMatrix(const double* rotation, double* xform) {
  qvAssert(rotation != nullptr, "rotation");
  qvAssert(xform != nullptr, "xform");
  common::copyRotationMatrix(rotation, xform);
}

}  // namespace mech
