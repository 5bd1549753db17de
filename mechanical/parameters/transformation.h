// The representations in which a dialog gives an orientation. `rotation` is a common::RotationIndex.
#pragma once

#include "common/math/rotation.h"
#include "mechanical/parameters/staticparameter.h"
#include "mechanical/runtime/runtimedata.h"

namespace mech {

class RuntimeDataManipulator;

common::RotationConverter rotationToMatrix(int rotation);
const char* rotationFunctionName(int rotation);
/// "Euler X-Y-Z", "Quaternion", "3x3 Transform"
const char* rotationLabel(int rotation);
RuntimeData::Type rotationShape(int rotation);
/// Whether the values are angles, which need the dialog's angle unit.
bool rotationUsesAngles(int rotation);

/// The kind of parameter that turns a label into its representation.
const EnumStrParameter* rotationLabelTable();

/// Appends the tests that a quaternion or a matrix must pass. Values that pass are used as they are, not normalised.
void appendRotationCheck(int rotation, RuntimeDataManipulator& manipulator, const RuntimeData* values);

void RotMToRotationMatrix(const double* rotation, double* xform);

}  // namespace mech
