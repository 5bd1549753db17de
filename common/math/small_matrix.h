// Products and sums of small column-major arrays. A result must not overlap an operand unless its function says so.
#pragma once

namespace common {

/// Which operand of a product is transposed.
enum ProductCode : int { kProductAB = 1, kProductABt = 2, kProductAtB = 3 };

/// How an operand of qvMult is stored. A vector r stands for an operator of order 6 (space) or 3 (plane).
enum StorageKind : int {
  kDense = 1,
  kShift = 2,  ///< [I, [r]x; 0, I], which moves a load (moment, force) acting at r to the origin
  kCross = 3,  ///< [0, [r]x; 0, 0], the shift less the identity
};

/// The dense product under a ProductCode. A 1x1 operand scales the other. An unknown code is reported as an assertion
/// and leaves C as it was.
void qvGeneralMult(double* C, const double* A, const double* B, int mA, int nA, int mB, int nB, int code);

/// The product of operands of the given StorageKind. At most one is implicit: kShift goes before kCross, A before B.
void qvMult(double* C, const double* A, const double* B, int mA, int nA, int mB, int nB, int kindA, int kindB,
            int code);

/// Products with a kShift operand: A for a ProductCode, B for a ProductCode plus 3.
void multiplyKind2(double* C, const double* A, const double* B, int mA, int nA, int mB, int nB, int kernelCode);
/// As multiplyKind2, with a kCross operand.
void multiplyKind3(double* C, const double* A, const double* B, int mA, int nA, int mB, int nB, int kernelCode);

/// The cross product of `a` with each of the nB columns of B: a vector for mA = 3, one value for mA = 2.
void qvVec(double* C, const double* a, const double* B, int mA, int nA, int mB, int nB);

double qvDet3by3(const double* M);
double twonorm(const double* v, int n);

/// z = a x y + b x + c y, element by element, over the first n doubles of x. z may be an operand.
void qvVectorFunction(double* z, const double* x, const double* y, double a, double b, double c, int n, int strideZ,
                      int strideX, int strideY);

// Element by element; C may be an operand.
void matCopy(double* C, const double* A, int rows, int columns);
void matAdd(double* C, const double* A, const double* B, int rows, int columns);
void matSub(double* C, const double* A, const double* B, int rows, int columns);

/// C(i, j) = A(rowIndex[i], columnIndex[j]), where A has `leadingDimension` rows.
void gatherMatrix(double* C, const double* A, int leadingDimension, int rows, const int* rowIndex, int columns,
                  const int* columnIndex);

// Products of 3-vectors a, b, p and a scalar s, and their rates by the product rule.

/// out = d/dt (a x b)
void crossSum3(const double* a, const double* b, const double* aRate, const double* bRate, double* out);
/// out = s (a x b)
void scaledCross3(const double* s, const double* a, const double* b, double* out);
/// out = d/dt (s (a x b))
void crossRateSum3(const double* s, const double* a, const double* b, const double* sRate, const double* aRate,
                   const double* bRate, double* out);
/// out = p x (a x b)
void tripleCross3(const double* p, const double* a, const double* b, double* out);
/// out = d/dt (p x (a x b))
void tripleCrossRate3(const double* p, const double* a, const double* b, const double* pRate, const double* aRate,
                      const double* bRate, double* out);
/// out = a . b
void dot3(const double* a, const double* b, double* out);
/// out = d/dt (a . b)
void dotSum3(const double* a, const double* b, const double* aRate, const double* bRate, double* out);
/// out = s (a . b)
void scaledDot3(const double* s, const double* a, const double* b, double* out);
/// out = d/dt (s (a . b))
void scaledDotSum3(const double* s, const double* a, const double* b, const double* sRate, const double* aRate,
                   const double* bRate, double* out);

}  // namespace common
