// Householder QR with column pivoting, and the solvers on top of it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "dynacore/dynacore_common/numerics/factorizations.h"

namespace dynacore {
namespace {

/// Reflects y[0 .. length) in the vector (head, below[0], below[1], ...), whose squared length is 2 head.
void applyHouseholder(int length, double head, const double* below, double* y) {
  if (head == 0) return;
  double projection = head * y[0];
  for (int i = 1; i < length; ++i) projection += below[i - 1] * y[i];
  const double t = -projection / head;
  y[0] += t * head;
  for (int i = 1; i < length; ++i) y[i] += t * below[i - 1];
}

/// As `applyHouseholder`, on four columns `stride` apart at once. Each column's sums run in the same order as there,
/// so that the columns come out alike to the bit; it is only that four of them run side by side.
void applyHouseholderToFour(int length, double head, const double* below, double* y, int stride) {
  double* y0 = y;
  double* y1 = y + stride;
  double* y2 = y1 + stride;
  double* y3 = y2 + stride;
  double p0 = head * y0[0];
  double p1 = head * y1[0];
  double p2 = head * y2[0];
  double p3 = head * y3[0];
  for (int i = 1; i < length; ++i) {
    const double b = below[i - 1];
    p0 += b * y0[i];
    p1 += b * y1[i];
    p2 += b * y2[i];
    p3 += b * y3[i];
  }
  const double t0 = -p0 / head;
  const double t1 = -p1 / head;
  const double t2 = -p2 / head;
  const double t3 = -p3 / head;
  y0[0] += t0 * head;
  y1[0] += t1 * head;
  y2[0] += t2 * head;
  y3[0] += t3 * head;
  for (int i = 1; i < length; ++i) {
    const double b = below[i - 1];
    y0[i] += t0 * b;
    y1[i] += t1 * b;
    y2[i] += t2 * b;
    y3[i] += t3 * b;
  }
}

/// Applies the reflector of step l of a factored array to v.
void applyStep(int m, int l, const double* A, const double* qraux, double* v) {
  applyHouseholder(m - l, qraux[l], A + l * m + l + 1, v + l);
}

/// Turns x into the reflector that takes it onto its first axis: its image into x[0], the rest of the reflector
/// below. Returns the reflector's first entry, or 0 when x is zero.
double makeReflector(double* x, int length) {
  double norm = householderVector(x, length);
  if (norm == 0) return 0;
  if (x[0] < 0) norm = -norm;
  for (int i = 0; i < length; ++i) x[i] /= norm;
  return std::exchange(x[0], -norm) + 1;
}

void swapColumns(int m, double* A, int* jpvt, int a, int b) {
  if (a == b) return;
  std::swap_ranges(A + a * m, A + (a + 1) * m, A + b * m);
  std::swap(jpvt[a], jpvt[b]);
}

/// Moves the marked columns to the front and the back, turns the marks into column numbers, and returns the range of
/// the columns between them.
std::pair<int, int> placeMarkedColumns(int m, int p, double* A, int* jpvt) {
  int first = 0;
  for (int j = 0; j < p; ++j) {
    // A column bound for the back carries the complement of its number, which marks column 0 too.
    const int mark = std::exchange(jpvt[j], jpvt[j] < 0 ? ~j : j);
    if (mark > 0) swapColumns(m, A, jpvt, first++, j);
  }
  int last = p;
  for (int j = p - 1; j >= 0; --j) {
    if (jpvt[j] >= 0) continue;
    jpvt[j] = ~jpvt[j];
    swapColumns(m, A, jpvt, --last, j);
  }
  return {first, last};
}

/// Takes x[0] out of `norm`, the length of x. When little of the `reference` length is left, measures afresh.
void downdateNorm(const double* x, int length, double& norm, double& reference) {
  if (norm == 0) return;
  const double share = x[0] / norm;
  const double rest = std::max(0.0, 1 - share * share);
  const double shrinkage = norm / reference;
  if (1 + 0.05 * rest * shrinkage * shrinkage != 1) {
    norm *= std::sqrt(rest);
  } else {
    norm = reference = householderVector(x + 1, length - 1);
  }
}

/// x[jpvt[j]] = x[j] for all j, cycle by cycle. Visited entries of `jpvt` are complemented meanwhile.
void undoPivoting(double* x, int* jpvt, int n) {
  for (int start = 0; start < n; ++start) {
    double carried = x[start];
    for (int j = start; jpvt[j] >= 0;) {
      j = std::exchange(jpvt[j], ~jpvt[j]);
      std::swap(carried, x[j]);
    }
  }
  for (int j = 0; j < n; ++j) jpvt[j] = ~jpvt[j];
}

/// The root of i's set in a forest of parent links, halving the path to it on the way.
int findRoot(int* links, int i) {
  while (links[i] != i) i = links[i] = links[links[i]];
  return i;
}

/// Solves A x = b in place with the pivoted QR of the n x n array A, with 0 for the unknown of each place that
/// `keeps(j)` leaves out. Returns whether it left any out.
template <class Keeps>
bool solveKeeping(int n, const double* A, double* b, const double* qraux, int* jpvt, Keeps keeps) {
  applyHouseholderForward(n, n, A, qraux, b);
  bool deficient = false;
  for (int j = n - 1; j >= 0; --j) {
    // The loops' pivots interleave, so one that is dropped may come before others that are kept.
    const double* column = A + j * n;
    if (!keeps(j)) {
      b[j] = 0;
      deficient = true;
      continue;
    }
    const double solved = b[j] /= column[j];
    for (int i = 0; i < j; ++i) b[i] -= solved * column[i];
  }
  undoPivoting(b, jpvt, n);
  return deficient;
}

/// Each row's scale from the diagonal of its normal matrix, given the loops that `links` joins (see
/// `normalMatrixScales`).
template <class Diagonal>
void scaleLoops(int n, Diagonal diagonal, const double* sizes, double* scales, int* links) {
  for (int i = 0; i < n; ++i) scales[i] = sizes[i] > 0 ? std::abs(diagonal(i)) / sizes[i] : 0;
  for (int i = 0; i < n; ++i) {
    const int root = findRoot(links, i);
    scales[root] = std::max(scales[root], scales[i]);
  }
  // In each row's equilibrated unit; the roots last, as the others read theirs.
  const auto inUnit = [&](int i) {
    const double power = equilibratingPower(sizes[i]);
    return sizes[i] * power * power;
  };
  for (int i = 0; i < n; ++i) {
    const int root = findRoot(links, i);
    if (root != i) scales[i] = scales[root] * inUnit(i);
  }
  for (int i = 0; i < n; ++i) {
    if (links[i] == i) scales[i] *= inUnit(i);
  }
}

}  // namespace

double householderVector(const double* x, int n) {
  double squares = 0;
  for (int i = 0; i < n; ++i) squares += x[i] * x[i];
  if (std::isnormal(squares * kEpsilon)) return std::sqrt(squares);

  // The squares overflowed or lost digits to underflow.
  double norm = 0;
  for (int i = 0; i < n; ++i) {
    if (x[i] != 0) norm = std::hypot(norm, x[i]);
  }
  return norm;
}

void qrFactorPivot(int m, int p, double* A, double* qraux, int* jpvt, double* work) {
  // Until a column is factored, its entry of `qraux` holds the length of what is left of it.
  const auto [firstFree, lastFree] = placeMarkedColumns(m, p, A, jpvt);
  for (int j = firstFree; j < lastFree; ++j) qraux[j] = work[j] = householderVector(A + j * m, m);

  for (int l = 0; l < std::min(m, p); ++l) {
    // Bring the longest free column forward.
    if (l >= firstFree && l < lastFree) {
      const int longest = static_cast<int>(std::max_element(qraux + l, qraux + lastFree) - qraux);
      swapColumns(m, A, jpvt, l, longest);
      std::swap(qraux[l], qraux[longest]);
      std::swap(work[l], work[longest]);
    }

    // Clear it below the diagonal, and reflect the later columns alike.
    qraux[l] = l < m - 1 ? makeReflector(A + l * m + l, m - l) : 0;
    if (qraux[l] == 0) continue;
    int j = l + 1;
    for (; j + 4 <= p; j += 4) applyHouseholderToFour(m - l, qraux[l], A + l * m + l + 1, A + j * m + l, m);
    for (; j < p; ++j) applyStep(m, l, A, qraux, A + j * m);
    for (j = std::max(l + 1, firstFree); j < lastFree; ++j) downdateNorm(A + j * m + l, m - l, qraux[j], work[j]);
  }
}

void qrFactorFree(int m, int p, double* A, double* qraux, int* jpvt, double* work) {
  std::fill_n(jpvt, p, kPivotFree);
  qrFactorPivot(m, p, A, qraux, jpvt, work);
}

void applyHouseholderForward(int m, int k, const double* A, const double* qraux, double* v) {
  for (int l = 0; l < std::min(m - 1, k); ++l) applyStep(m, l, A, qraux, v);
}

void applyHouseholderBack(int m, int k, const double* A, const double* qraux, double* v) {
  for (int l = std::min(m - 1, k) - 1; l >= 0; --l) applyStep(m, l, A, qraux, v);
}

int qrLeastSquares(int m, int k, const double* A, const double* qraux, double* b) {
  applyHouseholderForward(m, k, A, qraux, b);
  for (int j = k - 1; j >= 0; --j) {
    const double* column = A + j * m;
    if (column[j] == 0) return j + 1;
    const double solved = b[j] /= column[j];
    for (int i = 0; i < j; ++i) b[i] -= solved * column[i];
  }
  return 0;
}

int rankFromR(const double* R, int m, int n, double noiseFloor) {
  int rank = std::min(m, n);
  if (rank <= 0) return 0;
  const double tolerance = std::max(kEpsilon * std::max(m, n) * std::abs(R[0]), noiseFloor);
  while (rank > 0 && !(std::abs(R[(rank - 1) * (m + 1)]) > tolerance)) --rank;
  return rank;
}

int rankFromR(const double* R, int m, int n, const int* jpvt, const double* columnFloors) {
  int rank = std::min(m, n);
  if (rank <= 0) return 0;
  const double tolerance = kEpsilon * std::max(m, n) * std::abs(R[0]);
  const auto holds = [&](int place) {
    return std::abs(R[place * (m + 1)]) > std::max(tolerance, columnFloors[jpvt[place]]);
  };
  while (rank > 0 && !holds(rank - 1)) --rank;
  return rank;
}

bool qrRankSolve(int m, int n, const double* A, double* b, const double* qraux, int* jpvt) {
  const int rank = rankFromR(A, m, n);
  qrLeastSquares(m, rank, A, qraux, b);
  std::fill(b + rank, b + n, 0.0);
  undoPivoting(b, jpvt, n);
  return rank < std::min(m, n);
}

double equilibratingPower(double size) {
  if (!(size > 0) || !std::isfinite(size)) return 1;
  // size = f 2^e with 1 <= f < 2; a row scaled by 2^-⌊e/2⌋ has a diagonal entry from 1 to 4.
  const int exponent = std::ilogb(size);
  return std::ldexp(1.0, -(exponent >= 0 ? exponent / 2 : -((1 - exponent) / 2)));
}

void equilibrate(double* N, int n, const double* sizes) {
  for (int k = 0; k < n; ++k) {
    const double power = equilibratingPower(sizes[k]);
    for (int i = 0; i < n; ++i) N[k + i * n] *= power;
    for (int i = 0; i < n; ++i) N[i + k * n] *= power;
  }
}

void normalMatrixScales(const double* N, int n, const double* sizes, double* scales, int* links, bool weighted,
                        const int* constraintOf) {
  // A row's scale is that of its loop, measured in the row's own unit: the loop's largest ratio of a diagonal entry
  // to its size, times the row's size. A rotation row of a loop of size L has a diagonal of about 1 / (m L²) and a
  // translation row one of about 1 / m; against the largest diagonal alone, the rows that carry the motion of a loop
  // of 30 µm would be rounding, and so would the rotation rows of one of 20 km.
  for (int i = 0; i < n; ++i) {
    scales[i] = std::sqrt(std::abs(N[i * (n + 1)]));  // until the loops are found
    links[i] = i;
  }
  // Two rows are of one loop when they act largely through the same inertia: the square of their cosine in the
  // metric W, N(i, j)² / (N(i, i) N(j, j)), is a fair share of 1. Only then does a row much smaller than the other
  // tell of a hold that is fading, as at a dead centre, where the cosine keeps the value of the geometry. A row beside
  // the rows of a very light body is small because that body is light; it acts through the rest of the loop, and the
  // square of its cosine to them is about the ratio of their diagonals, under the floor of the rank test wherever
  // that floor would drop it. The limit for the square is the root of the floor, halfway between on a logarithmic
  // scale. Without masses in W a small row is small by its geometry alone, and any entry above rounding joins.
  // The rows of one constraint close one loop whatever their cosine. Those of a slide whose body has its mass centre
  // on its pin act through inertias of their own, the row across the bore through the mass and the rotation row
  // through the turn, and are orthogonal in the masses' metric; alone, the row across the bore would be its own scale
  // and never fade, as it does where the rod of a slider-crank lies along its crank.
  const double joiningCosine = weighted ? std::sqrt(std::sqrt(kNormalPivotFloor * n)) : kEpsilon;
  for (int j = 0; j < n; ++j) {
    for (int i = j + 1; i < n; ++i) {
      const bool sameConstraint = constraintOf != nullptr && constraintOf[i] == constraintOf[j];
      if (!sameConstraint && !(std::abs(N[i + j * n]) > joiningCosine * scales[i] * scales[j])) continue;
      const int a = findRoot(links, i), c = findRoot(links, j);
      if (a != c) links[a] = c;
    }
  }
  scaleLoops(n, [&](int i) { return N[i * (n + 1)]; }, sizes, scales, links);
}

void rescaleLoops(const double* diagonal, int n, const double* sizes, double* scales, int* links) {
  scaleLoops(n, [&](int i) { return diagonal[i]; }, sizes, scales, links);
}

bool holdsPivot(double pivot, int n, double scale) { return std::abs(pivot) > kNormalPivotFloor * n * scale; }

bool holdsEveryPivot(int n, const double* A, const int* jpvt, const double* scales) {
  for (int j = 0; j < n; ++j) {
    if (!holdsPivot(A[j * (n + 1)], n, scales[jpvt[j]])) return false;
  }
  return true;
}

bool qrNormalSolve(int n, const double* A, double* b, const double* qraux, int* jpvt, const double* scales,
                   const double* sizes, const int* held, bool onlyHeld) {
  // Each pivot is judged against the rounding of the rows that it is made of. The rows of one loop share its
  // coordinates and sweeps, and so its scale, each row in its own unit; another loop may be heavier or lighter by any
  // factor and has no say.
  // A normal matrix squares the condition of J, and near a dead centre a row that vanishes leaves a pivot of its
  // square over a right-hand side that it can no longer explain: the margin of 1e4 roundings keeps that direction out
  // of the solve. With 1e2 some such pivots still slip through; with 1e6, rows that carry the motion are dropped.
  for (int i = 0; i < n; ++i) b[i] *= equilibratingPower(sizes[i]);
  const bool deficient = solveKeeping(n, A, b, qraux, jpvt, [&](int j) {
    const bool marked = held != nullptr && held[jpvt[j]] != 0;
    if (onlyHeld) return marked;
    return holdsPivot(A[j * (n + 1)], n, scales[jpvt[j]]) || marked;
  });
  for (int i = 0; i < n; ++i) b[i] *= equilibratingPower(sizes[i]);
  return deficient;
}

void qrSquareSolve(int n, const double* A, double* b, const double* qraux, int* jpvt) {
  solveKeeping(n, A, b, qraux, jpvt, [](int) { return true; });
}

int qrSolveWithRank(int n, int m, const double* b, double* y, const double* A, const double* qraux, const int* jpvt) {
  const int rank = jpvt != nullptr ? rankFromR(A, m, n) : n;
  for (int i = 0; i < rank; ++i) {
    const double* column = A + i * m;
    double rest = b[jpvt != nullptr ? jpvt[i] : i];
    for (int j = 0; j < i; ++j) rest -= column[j] * y[j];
    y[i] = rest / column[i];
  }
  std::fill(y + rank, y + m, 0.0);
  applyHouseholderBack(m, n, A, qraux, y);
  return rank;
}

}  // namespace dynacore
