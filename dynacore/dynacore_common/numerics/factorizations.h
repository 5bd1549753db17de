// Dense factorizations and their solvers. Arrays are column-major and the caller's; nothing here allocates.
#pragma once

#include <cmath>
#include <limits>

namespace dynacore {

inline constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
/// A result this small, relative to the terms that it was summed from, is rounding noise.
inline constexpr double kRoundoff = 128 * kEpsilon;

// ---- Cholesky ----

/// A = Rᵀ R in place: R in the upper triangle, mirrored into the lower. False when a pivot is not positive.
[[nodiscard]] bool choleskyFactor(double* A, int n);

/// Solves U x = b with the upper triangle of the n x n array U. x may be b.
void solveUpperTriangular(const double* U, double* x, const double* b, int n);

/// Solves Rᵀ x = b with the lower triangle, which `choleskyFactor` mirrors and a QR factor lacks. x may be b.
void solveUpperTriangularTransposed(const double* U, double* x, const double* b, int n);

/// Solves A x = b in place with the result of `choleskyFactor`.
void choleskySolve(const double* factor, double* b, int n);

// ---- Householder QR ----

/// The Euclidean norm of n numbers, without overflow.
double householderVector(const double* x, int n);

/// Marks that `qrFactorPivot` takes in `jpvt`.
enum PivotMark { kPivotLast = -1, kPivotFree = 0, kPivotFirst = 1 };

/// A P = Q R in place, for an m x p array: R in the upper triangle, the reflectors below it and their first entries
/// in `qraux`. `jpvt` holds a PivotMark for each column on entry, and on exit the column of A that stands in each
/// place. `qraux`, `jpvt` and `work` have p entries.
void qrFactorPivot(int m, int p, double* A, double* qraux, int* jpvt, double* work);

/// As `qrFactorPivot`, with every column free to move.
void qrFactorFree(int m, int p, double* A, double* qraux, int* jpvt, double* work);

/// v = Qᵀ v and v = Q v, with the first k reflectors of a factored array of m rows.
void applyHouseholderForward(int m, int k, const double* A, const double* qraux, double* v);
void applyHouseholderBack(int m, int k, const double* A, const double* qraux, double* v);

/// Least squares over the first k columns, into the first k entries of b. Returns 0, or j + 1 when R(j, j) is 0.
int qrLeastSquares(int m, int k, const double* A, const double* qraux, double* b);

/// One more than the place of the last diagonal entry of R (m x n) that exceeds both ε max(m, n) |R(0, 0)| and
/// `noiseFloor`.
int rankFromR(const double* R, int m, int n, double noiseFloor = 0);

/// As `rankFromR` for the factor of `qrFactorPivot`, with a floor for each column of A in `columnFloors`: each
/// diagonal entry is judged against the floor of the column that stands in its place.
int rankFromR(const double* R, int m, int n, const int* jpvt, const double* columnFloors);

/// The basic least-squares solution of A x = b, in place: unknowns beyond the rank are 0. b has max(m, n) entries.
/// `jpvt` comes back unchanged, so one factorization serves many solves. Returns whether A lacks full rank.
bool qrRankSolve(int m, int n, const double* A, double* b, const double* qraux, int* jpvt);

// Row j of a normal matrix N = J W Jᵀ has a size, sizes(j): what N(j, j) would be if nothing on the row's way
// cancelled, as it does where the row loses its hold at a dead centre. It carries the row's unit, whatever that is, so
// that N(j, j) / sizes(j) does not change with the unit of length or of mass, and it does not fade with the row. Rank
// decisions judge each row in that unit, never against the entries of a row in another: a pivoted QR, whose
// reflections mix the rows, factors S N S, scaled by powers of two so that each row's size is about 1.

/// The power of two by which row j of a normal matrix is multiplied, on both sides, to equilibrate it: near
/// 1 / √sizes(j), or 1 where the size is not a positive finite number. Such a scaling keeps every digit.
double equilibratingPower(double size);

/// N := S N S for the n x n array N, S the powers of two of `sizes`.
void equilibrate(double* N, int n, const double* sizes);

/// For a normal matrix N of order n, about to be factored: each row's scale in S N S (S of `equilibrate`), that is,
/// its own size times the largest ratio N(i, i) / sizes(i) among the rows that it is joined to, directly or by way of
/// others, by entries whose cosine N(i, j) / √(N(i, i) N(j, j)) exceeds the fourth root of kNormalPivotFloor n where W
/// is `weighted` by the masses, and ε where it is not, or by belonging to the same constraint, as `constraintOf`
/// numbers them where it is given. `links` is scratch of n entries.
void normalMatrixScales(const double* N, int n, const double* sizes, double* scales, int* links, bool weighted,
                        const int* constraintOf = nullptr);

/// As the last step of `normalMatrixScales`, with the loops that it left in `links`: each row's scale from the n
/// entries of the normal matrix's `diagonal` and from `sizes`, which may have changed since.
void rescaleLoops(const double* diagonal, int n, const double* sizes, double* scales, int* links);

/// A pivot of an equilibrated normal matrix of order n that does not exceed kNormalPivotFloor n times the scale of its
/// rows is rounding: it says nothing about rank.
inline constexpr double kNormalPivotFloor = 1e4 * kEpsilon;

/// Whether the pivot of a row in the QR factor of an equilibrated normal matrix of order n exceeds kNormalPivotFloor n
/// times the row's scale from `normalMatrixScales`.
bool holdsPivot(double pivot, int n, double scale);

/// Whether such a pivot lies nearer the rounding of its rows than their own size, on a logarithmic scale: it does not
/// exceed √(kNormalPivotFloor n) times the row's scale. The hold of that row is fading, as where the links of a
/// four-bar fold onto one line.
inline bool isFadingPivot(double pivot, int n, double scale) {
  return !(std::abs(pivot) > std::sqrt(kNormalPivotFloor * n) * scale);
}

/// Whether every pivot of the QR factor A of an equilibrated normal matrix of order n holds, by `holdsPivot` against
/// the scales of its rows. Where it does, the factor of N itself gives the same solution.
bool holdsEveryPivot(int n, const double* A, const int* jpvt, const double* scales);

/// As `qrRankSolve` for a normal matrix N of order n whose equilibrated S N S has been factored, with the scales of
/// `normalMatrixScales`; but each place whose pivot does not hold is dropped, wherever it stands, unless `held` marks
/// its row. With `onlyHeld`, exactly the places whose rows `held` marks are kept. b is N's right-hand side, and the
/// solution of N's equations comes back in it.
bool qrNormalSolve(int n, const double* A, double* b, const double* qraux, int* jpvt, const double* scales,
                   const double* sizes, const int* held = nullptr, bool onlyHeld = false);

/// Solves A x = b in place with the pivoted QR of the n x n array A, keeping every pivot.
void qrSquareSolve(int n, const double* A, double* b, const double* qraux, int* jpvt);

/// The minimum-norm solution y (m entries) of Mᵀ y = b (n entries), with the m x n array M factored in A. `jpvt` is
/// null when no column moved; the rank, which is returned, is then taken to be n.
int qrSolveWithRank(int n, int m, const double* b, double* y, const double* A, const double* qraux, const int* jpvt);

// ---- Condition ----

/// The 1-norm of a rows x columns array, or of its upper triangle.
double matrixNormForCondition(const double* A, int rows, int columns, bool upperTriangle);

/// Estimates the reciprocal condition number of the upper triangle of U, whose 1-norm is `anorm`. z is scratch.
double estimateConditionNumber(const double* U, double* z, int n, double anorm);

/// Whether the matrix behind a Cholesky factor has a reciprocal condition number below `tolerance`. z is scratch.
bool isIllConditioned(const double* factor, double* z, int n, double tolerance);

/// Whether a pivot of the Cholesky factor of a normal matrix, squared and equilibrated as `sizes` asks, is fading
/// (see `isFadingPivot`) beside the scales that `normalMatrixScales` gave its rows.
bool hasFadingPivot(const double* factor, int n, const double* scales, const double* sizes);

}  // namespace dynacore
