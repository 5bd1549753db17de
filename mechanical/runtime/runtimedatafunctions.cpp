/*
 * Implements the computing steps in two forms: a calculation on doubles, and the C statements that
 * do the same in generated code. The base classes pass the operands to compute and emitCompute, so
 * a derived step holds little more than its operation. Both forms must be changed together, with
 * the same arguments in the same order, or tuning and generated code would disagree. Constructors
 * check the operands once, when the step is recorded; the calculations themselves check nothing.
 */
#include "mechanical/runtime/runtimedatafunctions.h"

#include <cmath>

#include "common/math/rotation.h"
#include "common/math/small_matrix.h"
#include "mechanical/core/error.h"

namespace mech {

using C = CCodeBuilder;

UnaryFunction::UnaryFunction(const RuntimeData* x, const RuntimeData* y) : fX(x), fY(y) {
  qvAssert(x != nullptr, "x");
  qvAssert(y != nullptr, "y");
}

void ScalarUnaryFunction::compute(const double* x, double* y) const {
  // The length comes from x, so y must hold at least as many elements. Each y[i] depends on x[i]
  // alone, which lets x and y be the same item.
  for (int i = 0; i < fX->getValueSize(); ++i) {
    y[i] = scalar(x[i]);
  }
}

void ScalarUnaryFunction::emitCompute(CCodeBuilder& builder) const {
  // The loop is unrolled into the generated code: an x of three elements gives three assignments.
  for (int i = 0; i < fX->getValueSize(); ++i) {
    builder.statement(C::assign(fY->elementExpression(builder, i), emitScalar(fX->elementExpression(builder, i))));
  }
}

double AbsFunction::scalar(double x) const { return std::abs(x); }

double SqrtFunction::scalar(double x) const { return std::sqrt(x); }

ConvertToRotationMatrixFunction::ConvertToRotationMatrixFunction(const RuntimeData* x, const RuntimeData* y,
                                                                 int rotation)
    : UnaryFunction(x, y), fRotation(rotation) {
  // compute uses the number as a table index without a check, so it is bounded here.
  qvAssert(rotation >= 0 && rotation < common::NUM_ROTATIONS, "rotn < NUM_ROTATIONS");
}

void ConvertToRotationMatrixFunction::compute(const double* x, double* y) const {
  common::kRotationConverters[fRotation](x, y);
}

void ConvertToRotationMatrixFunction::emitCompute(CCodeBuilder& builder) const {
  builder.statement(C::call("qvConvertToRotationMatrix",
                            {C::integer(fRotation), fX->addressExpression(builder), fY->addressExpression(builder)}));
}

void Det3By3Function::compute(const double* x, double* y) const { *y = common::qvDet3by3(x); }

void Det3By3Function::emitCompute(CCodeBuilder& builder) const {
  builder.statement(C::assign(fY->elementExpression(builder), C::call("qvDet3by3", {fX->addressExpression(builder)})));
}

BinaryFunction::BinaryFunction(const RuntimeData* x, const RuntimeData* y, const RuntimeData* z) : fX(x), fY(y), fZ(z) {
  qvAssert(x != nullptr, "x");
  qvAssert(y != nullptr, "y");
  qvAssert(z != nullptr, "z");
}

void BinaryFunction::emitC(CCodeBuilder& builder, const OffendingBlock*& /*offendingBlock*/) const {
  // The operands go in as addresses, even one with a single element. Such a step raises no
  // message, so it has no use for the offending block.
  builder.statement(
      emitCompute(fX->addressExpression(builder), fY->addressExpression(builder), fZ->addressExpression(builder)));
}

VectorFunction::VectorFunction(const RuntimeData* x, const RuntimeData* y, const RuntimeData* z, const Form& form)
    : BinaryFunction(x, y, z), fForm(form) {
  // Index of the last element taken from x, for which y must have a partner. Nine elements at
  // strides 1 and 1 need nine in y; with strideY 0 the product is 0 and one value is enough.
  // strideX must not be 0.
  const int lastElement = (x->getValueSize() - 1) / form.strideX;
  qvAssert(lastElement * form.strideY < y->getValueSize(), "y holds an element for each of x");
}

void VectorFunction::compute(const double* x, const double* y, double* z) const {
  common::qvVectorFunction(z, x, y, fForm.a, fForm.b, fForm.c, fX->getValueSize(), fForm.strideZ, fForm.strideX,
                           fForm.strideY);
}

Expression VectorFunction::emitCompute(const Expression& x, const Expression& y, const Expression& z) const {
  return C::call("qvVectorFunction",
                 {z, x, y, C::number(fForm.a), C::number(fForm.b), C::number(fForm.c), C::integer(fX->getValueSize()),
                  C::integer(fForm.strideZ), C::integer(fForm.strideX), C::integer(fForm.strideY)});
}

// The destination comes first in the call. It must not be an operand as well, which appendProduct
// arranges.
void Cross3Function::compute(const double* x, const double* y, double* z) const { common::qvVec(z, x, y, 3, 1, 3, 1); }

Expression Cross3Function::emitCompute(const Expression& x, const Expression& y, const Expression& z) const {
  return C::call("qvVec", {z, x, y, C::integer(3), C::integer(1), C::integer(3), C::integer(1)});
}

MatrixMultiplyFunction::MatrixMultiplyFunction(const RuntimeData* x, const RuntimeData* y, const RuntimeData* z,
                                               const Form& form)
    : BinaryFunction(x, y, z), fForm(form) {
  // These are the sizes before any transposition. Only the operands are measured here; room in z
  // is the caller's concern, met by resultOf.
  qvAssert(form.rowsX * form.colsX <= x->getValueSize() && form.rowsY * form.colsY <= y->getValueSize(),
           "the operands hold their matrices");
  // A range check, so it relies on the valid codes lying between these two.
  if (form.code < common::kProductAB || form.code > common::kProductAtB) {
    failAssertion({}, "Unrecognized flag passed to qvGeneralMult\n");
  }
}

void MatrixMultiplyFunction::compute(const double* x, const double* y, double* z) const {
  common::qvMult(z, x, y, fForm.rowsX, fForm.colsX, fForm.rowsY, fForm.colsY, common::kDense, common::kDense,
                 fForm.code);
}

Expression MatrixMultiplyFunction::emitCompute(const Expression& x, const Expression& y, const Expression& z) const {
  return C::call("qvMult", {z, x, y, C::integer(fForm.rowsX), C::integer(fForm.colsX), C::integer(fForm.rowsY),
                            C::integer(fForm.colsY), C::integer(common::kDense), C::integer(common::kDense),
                            C::integer(fForm.code)});
}

}  // namespace mech
