/*
 * Multiplies, adds, copies and gathers small column-major arrays that the caller owns, and forms
 * products of 3-vectors with their rates. qvMult sends two dense operands to qvGeneralMult, and a
 * product with an operand stored as a vector r to multiplyImplicit, which applies the operator
 * column by column without building its matrix. MatrixView hides transposition from the loops, so
 * one loop serves each product code. The rate functions are composed from cross, dot and
 * crossSum3, with local buffers where a result is needed again as an operand.
 */
#include "common/math/small_matrix.h"

#include <algorithm>
#include <cmath>

#include "common/report/assertion_report.h"

namespace common {
namespace {

// A spatial load is three moment and three force components; a planar one is a moment followed by
// two force components.
constexpr int kSpatialOrder = 6;
constexpr int kPlanarOrder = 3;
/// Added to a ProductCode when B is the implicit operand.
constexpr int kImplicitB = 3;

/// A stored matrix, read as it is or transposed.
struct MatrixView {
  // Transposing only swaps the sizes and strides; the data stays where it is and is not owned. For
  // a stored 2x3 matrix read transposed, element (2, 1) is data[2 * 2 + 1], the last one.
  MatrixView(const double* data, int storedRows, int storedColumns, bool transposed)
      : data(data),
        rows(transposed ? storedColumns : storedRows),
        columns(transposed ? storedRows : storedColumns),
        rowStride(transposed ? storedRows : 1),
        columnStride(transposed ? 1 : storedRows) {}

  double operator()(int i, int j) const { return data[i * rowStride + j * columnStride]; }
  bool isScalar() const { return rows == 1 && columns == 1; }

  const double* data;
  int rows;
  int columns;
  int rowStride;
  int columnStride;
};

// Reports an unknown code and returns false, on which the callers return before they write to C.
bool checkProductCode(int code) {
  const bool known = code >= kProductAB && code <= kProductAtB;
  if (!known) {
    printAssertionReport(__FILE__, __LINE__, nullptr, "Unrecognized flag passed to qvGeneralMult\n");
  }
  return known;
}

void scaleMatrix(double* C, double factor, const MatrixView& A) {
  for (int j = 0; j < A.columns; ++j) {
    for (int i = 0; i < A.rows; ++i) {
      *C++ = factor * A(i, j);
    }
  }
}

// out[0] is written before a[0] and b[0] are read for the other components, so out must not
// overlap either operand.
void cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

double dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

/// y = X x or X' x, where X is the kCross operator of r.
void applyCross(const double* r, int order, bool transposed, const double* x, double* y) {
  // The branches below write only the rows that can be non-zero, so the rest must be cleared
  // first.
  std::fill_n(y, order, 0.0);
  if (order == kSpatialOrder && transposed) {
    // The transpose of [r]x is its negative, which swapping the operands of the cross product
    // gives.
    cross(x, r, y + 3);
  } else if (order == kSpatialOrder) {
    cross(r, x + 3, y);
  } else if (transposed) {
    y[1] = -r[1] * x[0];
    y[2] = r[0] * x[0];
  } else {
    // Moment of a planar force about the origin: r = (2, 3) with the load (0, 1, 0) gives 2 * 0 -
    // 3 * 1 = -3.
    y[0] = r[0] * x[2] - r[1] * x[1];
  }
}

/// A product with an implicit B is the transpose of one with an implicit A, so both apply the operator to columns.
void multiplyImplicit(StorageKind kind, double* C, const double* A, const double* B, int mA, int nA, int mB, int nB,
                      int kernelCode) {
  const bool implicitA = kernelCode <= kImplicitB;
  const int code = implicitA ? kernelCode : kernelCode - kImplicitB;
  // The row count given for the implicit operand is the order of its operator, 6 or 3, not the
  // length of r. Another order returns without a report and leaves C as it was.
  const int order = implicitA ? mA : mB;
  if (!checkProductCode(code) || (order != kSpatialOrder && order != kPlanarOrder)) {
    return;
  }
  // With B implicit the loop computes C', so the codes turn round: C = A B becomes C' = B' A',
  // which needs the transposed operator and A read transposed, while C = A B' becomes C' = B A',
  // with the operator as it is.
  const bool transposed = implicitA ? code == kProductAtB : code != kProductABt;
  const MatrixView dense =
      implicitA ? MatrixView(B, mB, nB, code == kProductABt) : MatrixView(A, mA, nA, code != kProductAtB);

  for (int j = 0; j < dense.columns; ++j) {
    double x[kSpatialOrder] = {};
    double y[kSpatialOrder] = {};
    for (int i = 0; i < order; ++i) {
      x[i] = dense(i, j);
    }
    applyCross(implicitA ? A : B, order, transposed, x, y);
    for (int i = 0; i < order; ++i) {
      // A column of the result is stored as a row of C when B is implicit, which undoes the
      // transposition. The shift adds x for its identity part: with r = (1, 0, 0), the load (0, 0,
      // 0, 0, 1, 0) becomes (0, 0, 1, 0, 1, 0), where kCross gives (0, 0, 1, 0, 0, 0).
      C[implicitA ? i + order * j : j + dense.columns * i] = kind == kShift ? x[i] + y[i] : y[i];
    }
  }
}

}  // namespace

void qvGeneralMult(double* C, const double* A, const double* B, int mA, int nA, int mB, int nB, int code) {
  if (!checkProductCode(code)) {
    return;
  }
  const MatrixView left(A, mA, nA, code == kProductAtB);
  const MatrixView right(B, mB, nB, code == kProductABt);
  // The scalar cases must come before the general loop, which takes the inner sizes to agree: a
  // 1x1 A with a 3x3 B would yield only the scaled first row of B.
  if (left.isScalar()) {
    scaleMatrix(C, A[0], right);
    return;
  }
  if (right.isScalar()) {
    scaleMatrix(C, B[0], left);
    return;
  }
  for (int j = 0; j < right.columns; ++j) {
    for (int i = 0; i < left.rows; ++i) {
      double sum = 0;
      for (int k = 0; k < left.columns; ++k) {
        sum += left(i, k) * right(k, j);
      }
      *C++ = sum;
    }
  }
}

void multiplyKind2(double* C, const double* A, const double* B, int mA, int nA, int mB, int nB, int kernelCode) {
  multiplyImplicit(kShift, C, A, B, mA, nA, mB, nB, kernelCode);
}

void multiplyKind3(double* C, const double* A, const double* B, int mA, int nA, int mB, int nB, int kernelCode) {
  multiplyImplicit(kCross, C, A, B, mA, nA, mB, nB, kernelCode);
}

void qvMult(double* C, const double* A, const double* B, int mA, int nA, int mB, int nB, int kindA, int kindB,
            int code) {
  if (kindA == kDense && kindB == kDense) {
    qvGeneralMult(C, A, B, mA, nA, mB, nB, code);
  } else if (kindA == kShift || kindB == kShift) {
    // The offset tells multiplyImplicit which operand is the vector: A' B with B implicit is
    // passed as 3 + 3 = 6.
    multiplyKind2(C, A, B, mA, nA, mB, nB, kindA == kShift ? code : code + kImplicitB);
  } else if (kindA == kCross || kindB == kCross) {
    multiplyKind3(C, A, B, mA, nA, mB, nB, kindA == kCross ? code : code + kImplicitB);
  }
}

// For mA = 2 each column gives one number, so C holds nB values instead of 3 nB. Another mA writes
// nothing.
void qvVec(double* C, const double* a, const double* B, int mA, int /*nA*/, int /*mB*/, int nB) {
  for (int k = 0; k < nB; ++k) {
    if (mA == 3) {
      cross(a, B + 3 * k, C + 3 * k);
    } else if (mA == 2) {
      C[k] = a[0] * B[2 * k + 1] - a[1] * B[2 * k];
    }
  }
}

// Expands along the first column, M[0] to M[2].
double qvDet3by3(const double* M) {
  return M[0] * (M[4] * M[8] - M[5] * M[7]) - M[1] * (M[3] * M[8] - M[5] * M[6]) + M[2] * (M[3] * M[7] - M[4] * M[6]);
}

double twonorm(const double* v, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += v[i] * v[i];
  }
  return std::sqrt(sum);
}

void qvVectorFunction(double* z, const double* x, const double* y, double a, double b, double c, int n, int strideZ,
                      int strideX, int strideY) {
  // n counts the doubles of x with the gaps between elements included: n = 6 and strideX = 2
  // handle three elements. strideX must be positive for the loop to advance.
  for (int i = 0; i * strideX < n; ++i) {
    const double xi = x[i * strideX];
    const double yi = y[i * strideY];
    z[i * strideZ] = a * xi * yi + b * xi + c * yi;
  }
}

void matCopy(double* C, const double* A, int rows, int columns) {
  for (int i = 0; i < rows * columns; ++i) {
    C[i] = A[i];
  }
}

void matAdd(double* C, const double* A, const double* B, int rows, int columns) {
  for (int i = 0; i < rows * columns; ++i) {
    C[i] = A[i] + B[i];
  }
}

void matSub(double* C, const double* A, const double* B, int rows, int columns) {
  for (int i = 0; i < rows * columns; ++i) {
    C[i] = A[i] - B[i];
  }
}

// The indices count from 0 and C is filled without gaps, column by column. With a leading
// dimension of 4, row 2 and column 1 select A[6].
void gatherMatrix(double* C, const double* A, int leadingDimension, int rows, const int* rowIndex, int columns,
                  const int* columnIndex) {
  for (int j = 0; j < columns; ++j) {
    for (int i = 0; i < rows; ++i) {
      *C++ = A[rowIndex[i] + leadingDimension * columnIndex[j]];
    }
  }
}

void crossSum3(const double* a, const double* b, const double* aRate, const double* bRate, double* out) {
  double second[3];
  cross(aRate, b, out);
  cross(a, bRate, second);
  matAdd(out, out, second, 3, 1);
}

void scaledCross3(const double* s, const double* a, const double* b, double* out) {
  cross(a, b, out);
  for (int i = 0; i < 3; ++i) {
    out[i] *= *s;
  }
}

void crossRateSum3(const double* s, const double* a, const double* b, const double* sRate, const double* aRate,
                   const double* bRate, double* out) {
  double rate[3];
  crossSum3(a, b, aRate, bRate, rate);
  // scaledCross3 with sRate in place of s gives the first term of the product rule, sRate (a x b);
  // the loop then adds s times the rate of a x b.
  scaledCross3(sRate, a, b, out);
  for (int i = 0; i < 3; ++i) {
    out[i] += *s * rate[i];
  }
}

void tripleCross3(const double* p, const double* a, const double* b, double* out) {
  double inner[3];
  cross(a, b, inner);
  cross(p, inner, out);
}

void tripleCrossRate3(const double* p, const double* a, const double* b, const double* pRate, const double* aRate,
                      const double* bRate, double* out) {
  double inner[3];
  double innerRate[3];
  cross(a, b, inner);
  crossSum3(a, b, aRate, bRate, innerRate);
  // The outer product is again a cross product of two varying vectors, p and inner, so crossSum3
  // serves a second time once inner and its rate are known.
  crossSum3(p, inner, pRate, innerRate, out);
}

void dot3(const double* a, const double* b, double* out) { *out = dot(a, b); }

// The operands are only read, so a and b may be the same array: a = (1, 2, 2) with aRate = (1, 0,
// 0) gives 2, the rate of a . a.
void dotSum3(const double* a, const double* b, const double* aRate, const double* bRate, double* out) {
  *out = dot(a, bRate) + dot(b, aRate);
}

void scaledDot3(const double* s, const double* a, const double* b, double* out) { *out = *s * dot(a, b); }

void scaledDotSum3(const double* s, const double* a, const double* b, const double* sRate, const double* aRate,
                   const double* bRate, double* out) {
  *out = *s * (dot(a, bRate) + dot(aRate, b)) + *sRate * dot(a, b);
}

}  // namespace common
