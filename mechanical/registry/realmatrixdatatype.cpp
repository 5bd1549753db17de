/*
 * Defines three matrix types by name, row count and column count, and requests each of them once
 * during static initialization.
 */
#include "mechanical/registry/realmatrixdatatype.h"

#include "common/registry/real_matrix_type.h"

namespace mech {

const XODataType& RealMatrixDataType::position3() { return common::realMatrixType("Position3", 1, 3); }
const XODataType& RealMatrixDataType::vectorAngle() { return common::realMatrixType("VectorAngle", 1, 4); }
const XODataType& RealMatrixDataType::transform3() { return common::realMatrixType("Transform3", 3, 3); }

namespace {

bool registerRealMatrixTypes() {
  RealMatrixDataType::position3();
  RealMatrixDataType::vectorAngle();
  RealMatrixDataType::transform3();
  return true;
}

// The value is not read; the variable exists so that its initializer runs the registration.
[[maybe_unused]] const bool kRegistered = registerRealMatrixTypes();

}  // namespace
}  // namespace mech
