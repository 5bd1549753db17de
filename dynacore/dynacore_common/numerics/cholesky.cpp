// The Cholesky factorization, triangular solves and the condition estimate. Every inner loop runs down a column.
#include <algorithm>
#include <cmath>
#include <span>

#include "dynacore/dynacore_common/numerics/factorizations.h"

namespace dynacore {
namespace {

void scale(std::span<double> z, double factor) {
  for (double& entry : z) entry *= factor;
}

double oneNorm(std::span<const double> z) {
  double sum = 0;
  for (const double entry : z) sum += std::abs(entry);
  return sum;
}

/// Solves Uᵀ z = e up to a scale, choosing each entry of e as +1 or -1, whichever makes z grow more.
void solveForGrowth(const double* U, std::span<double> z) {
  const int n = static_cast<int>(z.size());
  std::ranges::fill(z, 0.0);
  double e = 1;
  for (int k = 0; k < n; ++k) {
    const double diagonal = U[k + k * n];
    e = z[k] > 0 ? -std::abs(e) : std::abs(e);
    if (std::abs(e - z[k]) > std::abs(diagonal)) {
      const double shrink = std::abs(diagonal) / std::abs(e - z[k]);
      scale(z, shrink);
      e *= shrink;
    }

    // Look ahead at what either sign does to the entries still to come.
    double growth = std::abs(e - z[k]);
    double otherGrowth = std::abs(-e - z[k]);
    const double chosen = diagonal != 0 ? (e - z[k]) / diagonal : 1;
    const double other = diagonal != 0 ? (-e - z[k]) / diagonal : 1;
    for (int j = k + 1; j < n; ++j) {
      growth += std::abs(z[j] + chosen * U[k + j * n]);
      otherGrowth += std::abs(z[j] + other * U[k + j * n]);
    }
    z[k] = growth < otherGrowth ? other : chosen;
    for (int j = k + 1; j < n; ++j) z[j] += z[k] * U[k + j * n];
  }
}

}  // namespace

bool choleskyFactor(double* A, int n) {
  for (int j = 0; j < n; ++j) {
    double* column = A + j * n;

    // Take the finished columns out of this one.
    for (int k = 0; k < j; ++k) {
      const double* finished = A + k * n;
      const double factor = finished[j];
      column[k] = factor;
      if (factor == 0) continue;
      for (int i = j; i < n; ++i) column[i] -= factor * finished[i];
    }

    if (column[j] <= 0) return false;
    column[j] = std::sqrt(column[j]);
    const double reciprocal = 1 / column[j];
    for (int i = j + 1; i < n; ++i) column[i] *= reciprocal;
  }
  return true;
}

void solveUpperTriangular(const double* U, double* x, const double* b, int n) {
  if (x != b) std::copy_n(b, n, x);
  for (int j = n - 1; j >= 0; --j) {
    const double solved = x[j] /= U[j + j * n];
    for (int i = 0; i < j; ++i) x[i] -= solved * U[i + j * n];
  }
}

void solveUpperTriangularTransposed(const double* U, double* x, const double* b, int n) {
  if (x != b) std::copy_n(b, n, x);
  for (int j = 0; j < n; ++j) {
    const double solved = x[j] /= U[j + j * n];
    for (int i = j + 1; i < n; ++i) x[i] -= solved * U[i + j * n];
  }
}

void choleskySolve(const double* factor, double* b, int n) {
  solveUpperTriangularTransposed(factor, b, b, n);
  solveUpperTriangular(factor, b, b, n);
}

double matrixNormForCondition(const double* A, int rows, int columns, bool upperTriangle) {
  double largest = 0;
  for (int j = 0; j < columns; ++j) {
    const double* column = A + j * rows;
    largest = std::max(largest, oneNorm({column, column + (upperTriangle ? j + 1 : rows)}));
  }
  return largest;
}

double estimateConditionNumber(const double* U, double* z, int n, double anorm) {
  if (anorm == 0) return 0;
  const std::span<double> vector(z, n);

  // Find a right-hand side that U⁻¹ stretches about as much as it can.
  solveForGrowth(U, vector);
  scale(vector, 1 / oneNorm(vector));

  // Solve U z = that side, shrinking both against overflow; their ratio estimates 1 / |U⁻¹|.
  double sideNorm = 1;
  for (int k = n - 1; k >= 0; --k) {
    const double diagonal = U[k + k * n];
    if (std::abs(z[k]) > std::abs(diagonal)) {
      const double shrink = std::abs(diagonal) / std::abs(z[k]);
      scale(vector, shrink);
      sideNorm *= shrink;
    }
    z[k] = diagonal != 0 ? z[k] / diagonal : 1;
    for (int i = 0; i < k; ++i) z[i] -= z[k] * U[i + k * n];
  }
  return sideNorm / oneNorm(vector) / anorm;
}

bool isIllConditioned(const double* factor, double* z, int n, double tolerance) {
  const double reciprocal = estimateConditionNumber(factor, z, n, matrixNormForCondition(factor, n, n, true));
  return reciprocal * reciprocal < tolerance;
}

bool hasFadingPivot(const double* factor, int n, const double* scales, const double* sizes) {
  for (int j = 0; j < n; ++j) {
    const double pivot = factor[j * (n + 1)] * equilibratingPower(sizes[j]);
    if (isFadingPivot(pivot * pivot, n, scales[j])) return true;
  }
  return false;
}

}  // namespace dynacore
