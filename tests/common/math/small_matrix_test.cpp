/*
 * Checks the small-matrix routines against products worked by hand, dense reference matrices and
 * difference quotients. Matrices are flat arrays stored column by column, with their row and
 * column counts passed beside them. The dense product is pinned to known numbers in one test and
 * serves as the reference for the implicit operators in another. Inputs that look random come from
 * a fixed formula, so each run sees the same numbers.
 */
#include "common/math/small_matrix.h"

#include <gmock/gmock.h>

#include <array>
#include <cmath>
#include <vector>

#include "tests/support/console.h"

namespace common {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;
using Values = std::vector<double>;

Values scattered(int count, double seed) {
  Values values(count);
  for (int i = 0; i < count; ++i) {
    values[i] = std::sin(seed + 1.7 * i * i);
  }
  return values;
}

// For kShift the matrix maps (u, w) to (u + r × w, w); for another kind the diagonal is zero,
// which leaves (r × w, 0). In order 3, u is a single number and r × w is r[0] * w[1] - r[1] *
// w[0].
Values denseOperator(const Values& r, int order, int kind) {
  Values X(order * order);
  const auto at = [&](int i, int j) -> double& { return X[i + order * j]; };
  for (int i = 0; i < order; ++i) {
    at(i, i) = kind == kShift ? 1 : 0;
  }
  if (order == 3) {
    at(0, 1) = -r[1];
    at(0, 2) = r[0];
    return X;
  }
  for (int i = 0; i < 3; ++i) {
    at(i, 3 + (i + 1) % 3) = -r[(i + 2) % 3];
    at(i, 3 + (i + 2) % 3) = r[(i + 1) % 3];
  }
  return X;
}

TEST(SmallMatrix, DenseProductsFollowTheirCode) {
  const double A[] = {1, 4, 2, 5, 3, 6};  // [1 2 3; 4 5 6]
  const double At[] = {1, 2, 3, 4, 5, 6};
  const double two = 2;
  Values C(4);
  qvGeneralMult(C.data(), A, At, 2, 3, 3, 2, kProductAB);
  EXPECT_THAT(C, ElementsAre(14, 32, 32, 77));
  // The second operand's six numbers are now read as [1 3 5; 2 4 6], so the first entry is 1*1 +
  // 2*3 + 3*5 = 22.
  qvGeneralMult(C.data(), A, At, 2, 3, 2, 3, kProductABt);
  EXPECT_THAT(C, ElementsAre(22, 49, 28, 64));
  qvGeneralMult(C.data(), A, At, 3, 2, 3, 2, kProductAtB);
  EXPECT_THAT(C, ElementsAre(15, 29, 36, 71));

  // A scalar still lets the other operand be transposed.
  C.resize(6);
  qvGeneralMult(C.data(), &two, A, 1, 1, 2, 3, kProductABt);
  EXPECT_THAT(C, ElementsAre(2, 4, 6, 8, 10, 12));
}

TEST(SmallMatrix, AnUnknownCodeIsReportedWithoutThrowing) {
  test::Console console;
  double value = 3;
  qvGeneralMult(&value, &value, &value, 1, 1, 1, 1, 4);
  EXPECT_EQ(value, 3);
  EXPECT_THAT(console.text, testing::HasSubstr("Unrecognized flag passed to qvGeneralMult"));
}

TEST(SmallMatrix, ImplicitOperatorsEqualTheirDenseMatrices) {
  constexpr int kOther = 4;
  const Values r = scattered(3, 1);
  for (const int kind : {kShift, kCross}) {
    for (const int n : {3, 6}) {
      for (const int code : {kProductAB, kProductABt, kProductAtB}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << ", order " << n << ", code " << code);
        const Values X = denseOperator(r, n, kind);
        const Values M = scattered(n * kOther, 2);
        Values expected(M.size());
        // NaN is near nothing, so an entry that the first qvMult leaves unwritten fails the
        // comparison.
        Values actual(M.size(), NAN);

        // M has n * kOther entries, and the code decides which of its sides must be n to fit the
        // square operator. The other side follows by division.
        int rows = code == kProductABt ? kOther : n;
        qvGeneralMult(expected.data(), X.data(), M.data(), n, n, rows, n * kOther / rows, code);
        qvMult(actual.data(), r.data(), M.data(), n, n, rows, n * kOther / rows, kind, kDense, code);
        EXPECT_THAT(actual, Pointwise(DoubleNear(1e-14), expected));

        rows = code == kProductAtB ? n : kOther;
        qvGeneralMult(expected.data(), M.data(), X.data(), rows, n * kOther / rows, n, n, code);
        qvMult(actual.data(), M.data(), r.data(), rows, n * kOther / rows, n, n, kDense, kind, code);
        EXPECT_THAT(actual, Pointwise(DoubleNear(1e-14), expected));
      }
    }
  }
}

TEST(SmallMatrix, RateFormsAreTheDerivativesOfTheirProducts) {
  // The arguments lie in a row: a, b, p, s. So do the results.
  const Values x = scattered(10, 3);
  const Values v = scattered(10, 4);
  const auto products = [&](double t) {
    Values y = x;
    qvVectorFunction(y.data(), y.data(), v.data(), 0, 1, t, 10, 1, 1, 1);
    Values out(11);
    qvVec(&out[0], &y[0], &y[3], 3, 1, 3, 1);
    scaledCross3(&y[9], &y[0], &y[3], &out[3]);
    tripleCross3(&y[6], &y[0], &y[3], &out[6]);
    dot3(&y[0], &y[3], &out[9]);
    scaledDot3(&y[9], &y[0], &y[3], &out[10]);
    return out;
  };
  Values rates(11);
  crossSum3(&x[0], &x[3], &v[0], &v[3], &rates[0]);
  crossRateSum3(&x[9], &x[0], &x[3], &v[9], &v[0], &v[3], &rates[3]);
  tripleCrossRate3(&x[6], &x[0], &x[3], &v[6], &v[0], &v[3], &rates[6]);
  dotSum3(&x[0], &x[3], &v[0], &v[3], &rates[9]);
  scaledDotSum3(&x[9], &x[0], &x[3], &v[9], &v[0], &v[3], &rates[10]);

  // Products of up to three factors are at most cubic in t, so the central difference is off by
  // about the step squared, 1e-10, plus rounding near 1e-11. Both lie well below the tolerance.
  constexpr double kStep = 1e-5;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    EXPECT_NEAR(rates[i], (products(kStep)[i] - products(-kStep)[i]) / (2 * kStep), 1e-8) << i;
  }
}

TEST(SmallMatrix, DeterminantPlanarCrossAndGather) {
  const double M[] = {2, 1, 0, -1, 3, 4, 5, 0, 1};
  EXPECT_EQ(qvDet3by3(M), 27);

  std::array<double, 2> out = {};
  // The vector (2, 1) is crossed with each column of [0 3; -1 4]: 2*(-1) - 1*0 = -2 and 2*4 - 1*3
  // = 5.
  qvVec(out.data(), M, M + 2, 2, 1, 2, 2);
  EXPECT_THAT(out, ElementsAre(-2, 5));

  const int rows[] = {2, 0};
  const int column = 1;
  // Column 1 of M is (-1, 3, 4); rows 2 and 0 are taken in the order listed.
  gatherMatrix(out.data(), M, 3, 2, rows, 1, &column);
  EXPECT_THAT(out, ElementsAre(4, -1));
}

}  // namespace
}  // namespace common
