// The matrix routines that generated code calls. They are the compiler's own, so that both compute the same bits.
#include <algorithm>
#include <cmath>

#include "common/math/rotation.h"
#include "common/math/small_matrix.h"
#include "common/records/engine_exports.h"
#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace {

/// The sum of n products of strided entries; exactly 0 when it is only what rounding left of their cancellation.
double sumWithoutNoise(const double* a, int strideA, const double* b, int strideB, int n) {
  double sum = 0;
  double largest = 0;
  for (int k = 0; k < n; ++k) {
    const double term = a[k * strideA] * b[k * strideB];
    sum += term;
    largest = std::max(largest, std::abs(term));
  }
  // The bound follows the largest term, not the sum, so it scales with the data. With no terms, or
  // only zero ones, both sides are 0 and the result is 0.
  return std::abs(sum) <= dynacore::kRoundoff * largest ? 0 : sum;
}

}  // namespace

void qvMult(double* C, const double* A, const double* B, int rowsA, int colsA, int rowsB, int colsB, int kindA,
            int kindB, int operation) {
  // The range test relies on the operation codes being consecutive; an unknown code leaves C
  // untouched.
  if (operation < common::kProductAB || operation > common::kProductAtB) return dynacore::engineUnreachable();
  common::qvMult(C, A, B, rowsA, colsA, rowsB, colsB, kindA, kindB, operation);
}

void qvMultAndZero(double* C, const double* A, const double* B, int rowsA, int colsA, int rowsB, int colsB, int kindA,
                   int kindB, int operation) {
  const bool known = operation >= common::kProductAB && operation <= common::kProductAtB;
  // Only dense products are cleaned of rounding noise. Other kinds take the plain product, and an
  // unknown operation goes there too, to be reported by its check.
  if (!known || kindA != common::kDense || kindB != common::kDense) {
    return qvMult(C, A, B, rowsA, colsA, rowsB, colsB, kindA, kindB, operation);
  }

  const bool transposeA = operation == common::kProductAtB;
  const bool transposeB = operation == common::kProductABt;
  const int rows = transposeA ? colsA : rowsA;
  const int columns = transposeB ? rowsB : colsB;
  // C is filled through a moving pointer, column by column, so columns must stay the outer loop.
  // It must not overlap A or B, which are still read after the first entries are written.
  for (int j = 0; j < columns; ++j) {
    for (int i = 0; i < rows; ++i) {
      // For a 2-by-3 A, row 1 of A is entries 1, 3 and 5: start i, stride rowsA. Row 1 of its
      // transpose is entries 2 and 3: start i * rowsA, stride 1.
      const double* row = transposeA ? A + i * rowsA : A + i;
      const double* column = transposeB ? B + j : B + j * rowsB;
      *C++ = sumWithoutNoise(row, transposeA ? 1 : rowsA, column, transposeB ? rowsB : 1, transposeA ? rowsB : colsA);
    }
  }
}

void qvVec(double* out, const double* a, const double* B, int rowsA, int colsA, int rowsB, int colsB) {
  common::qvVec(out, a, B, rowsA, colsA, rowsB, colsB);
}

double qvDet3by3(const double* A) { return common::qvDet3by3(A); }

void qvVectorFunction(double* out, const double* x, const double* y, double a, double b, double c, int n, int strideOut,
                      int strideX, int strideY) {
  common::qvVectorFunction(out, x, y, a, b, c, n, strideOut, strideX, strideY);
}

void qvConvertToRotationMatrix(int representation, const double* input, double* rotation) {
  // The representation indexes a table of converters, so it must be checked before the lookup.
  if (representation < 0 || representation >= common::NUM_ROTATIONS) return dynacore::engineUnreachable();
  common::kRotationConverters[representation](input, rotation);
}
