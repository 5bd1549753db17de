#include "dynacore/dynacore_common/numerics/factorizations.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace dynacore {
namespace {

using testing::DoubleEq;
using testing::DoubleNear;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Pointwise;
using Numbers = std::vector<double>;

Numbers randomNumbers(int count, unsigned seed) {
  std::mt19937 generator(seed);
  Numbers numbers(count);
  std::ranges::generate(numbers, [&] { return std::uniform_real_distribution(-1.0, 1.0)(generator); });
  return numbers;
}

/// The product of an array with `rows` rows and one with as many rows as that has columns.
Numbers product(const Numbers& A, int rows, const Numbers& B) {
  const int inner = static_cast<int>(A.size()) / rows;
  Numbers C(rows * (B.size() / inner));
  for (int entry = 0; entry < std::ssize(C); ++entry) {
    for (int k = 0; k < inner; ++k) C[entry] += A[entry % rows + k * rows] * B[k + entry / rows * inner];
  }
  return C;
}

Numbers transposed(const Numbers& A, int rows) {
  const int columns = static_cast<int>(A.size()) / rows;
  Numbers T(A.size());
  for (int entry = 0; entry < std::ssize(A); ++entry) T[entry / rows + entry % rows * columns] = A[entry];
  return T;
}

struct Qr {
  Qr(Numbers array, int m, std::vector<int> marks) : A(std::move(array)), tau(marks.size()), pivots(std::move(marks)) {
    Numbers work(pivots.size());
    qrFactorPivot(m, static_cast<int>(pivots.size()), A.data(), tau.data(), pivots.data(), work.data());
  }
  Numbers A, tau;
  std::vector<int> pivots;
};

TEST(Cholesky, SolvesADefiniteSystemAndRefusesAnIndefiniteOne) {
  const Numbers root = randomNumbers(7 * 9, 1);
  Numbers A = product(root, 7, transposed(root, 7));
  const Numbers x = randomNumbers(7, 2);
  Numbers b = product(A, 7, x);
  ASSERT_TRUE(choleskyFactor(A.data(), 7));
  choleskySolve(A.data(), b.data(), 7);
  EXPECT_THAT(b, Pointwise(DoubleNear(1e-10), x));

  Numbers indefinite{1, 2, 2, 1};
  EXPECT_FALSE(choleskyFactor(indefinite.data(), 2));
}

TEST(Cholesky, EstimatesTheConditionOfItsFactor) {
  // The inverse of this triangle is (1 -1e3; 0 1e3), so its condition number in the 1-norm is 2002.
  const Numbers factor{1, 1, 1, 1e-3};
  Numbers scratch(2);
  const double reciprocal =
      estimateConditionNumber(factor.data(), scratch.data(), 2, matrixNormForCondition(factor.data(), 2, 2, true));
  EXPECT_NEAR(reciprocal * 2002, 1, 0.01);
  EXPECT_TRUE(isIllConditioned(factor.data(), scratch.data(), 2, 1e-6));
  EXPECT_FALSE(isIllConditioned(factor.data(), scratch.data(), 2, 1e-7));
}

TEST(Qr, ReproducesThePivotedArrayAndHonoursMarks) {
  for (const int m : {3, 5, 8}) {
    const Numbers A = randomNumbers(m * 5, m);
    const Qr qr(A, m, {kPivotLast, kPivotFree, kPivotFree, kPivotFirst, kPivotFree});
    EXPECT_EQ(qr.pivots.front(), 3);
    EXPECT_EQ(qr.pivots.back(), 0);
    for (int j = 0; j < 5; ++j) {
      Numbers column(m);
      std::copy_n(&qr.A[j * m], std::min(j + 1, m), column.begin());
      applyHouseholderBack(m, 5, qr.A.data(), qr.tau.data(), column.data());
      const double* expected = &A[qr.pivots[j] * m];
      EXPECT_THAT(column, Pointwise(DoubleNear(1e-14), Numbers(expected, expected + m))) << m << " rows, column " << j;
    }
  }
}

TEST(Qr, FactorsEachColumnToTheBitAsItWouldWithoutTheColumnsAfterIt) {
  // Columns are reflected four at a time and the rest one by one: a column's rounding must not depend on which.
  constexpr int m = 11;
  constexpr int p = 9;
  const Numbers A = randomNumbers(m * p, 7);
  const Qr whole(A, m, std::vector<int>(p, kPivotFirst));
  for (int columns = 1; columns < p; ++columns) {
    const Qr leading(Numbers(A.begin(), A.begin() + m * columns), m, std::vector<int>(columns, kPivotFirst));
    EXPECT_THAT(leading.A, ElementsAreArray(whole.A.begin(), whole.A.begin() + m * columns)) << columns;
    EXPECT_THAT(leading.tau, ElementsAreArray(whole.tau.begin(), whole.tau.begin() + columns)) << columns;
  }
}

TEST(Qr, GivesTheBasicSolutionOfADeficientSystemAgainAndAgain) {
  const Numbers A = product(randomNumbers(6 * 4, 3), 6, randomNumbers(4 * 6, 4));
  Qr qr(A, 6, std::vector<int>(6));
  EXPECT_EQ(rankFromR(qr.A.data(), 6, 6), 4);
  EXPECT_EQ(rankFromR(qr.A.data(), 6, 6, 1e3), 0);
  EXPECT_EQ(rankFromR(nullptr, 0, 3), 0);

  for (const unsigned seed : {5, 6}) {
    const Numbers b = product(A, 6, randomNumbers(6, seed));
    Numbers x = b;
    EXPECT_TRUE(qrRankSolve(6, 6, qr.A.data(), x.data(), qr.tau.data(), qr.pivots.data()));
    EXPECT_THAT(product(A, 6, x), Pointwise(DoubleNear(1e-12), b));
    EXPECT_THAT((Numbers{x[qr.pivots[4]], x[qr.pivots[5]]}), ElementsAre(0, 0));
  }
}

TEST(Qr, GivesTheMinimumNormSolutionOfAWideSystem) {
  // Of all solutions of J y = b, the shortest is the one that Jᵀ can reach.
  const Numbers Jt = randomNumbers(7 * 3, 7);
  const Numbers shortest = product(Jt, 7, randomNumbers(3, 8));
  const Numbers b = product(transposed(Jt, 7), 3, shortest);
  const Qr qr(Jt, 7, std::vector<int>(3));
  Numbers y(7);
  EXPECT_EQ(qrSolveWithRank(3, 7, b.data(), y.data(), qr.A.data(), qr.tau.data(), qr.pivots.data()), 3);
  EXPECT_THAT(y, Pointwise(DoubleNear(1e-13), shortest));
}

/// J Jᵀ times `scale` for a random J of `rows` rows on `coordinates` columns, row `weak` of J scaled by `weakness`.
Numbers loopNormalMatrix(int rows, int coordinates, double scale, int weak, double weakness, unsigned seed) {
  Numbers J = randomNumbers(rows * coordinates, seed);
  for (int k = 0; k < coordinates; ++k) J[weak + k * rows] *= weakness;
  Numbers N = product(J, rows, transposed(J, rows));
  for (double& entry : N) entry *= scale;
  return N;
}

/// S N S.
Numbers equilibrated(Numbers N, const Numbers& sizes) {
  equilibrate(N.data(), static_cast<int>(sizes.size()), sizes.data());
  return N;
}

TEST(Qr, EquilibratesByPowersOfTwo) {
  for (const double size : {1.0, 3.9, 4.0, 0.3, 1e-300, 7e250}) {
    const double power = equilibratingPower(size);
    int exponent = 0;
    EXPECT_EQ(std::frexp(power, &exponent), 0.5) << size;
    EXPECT_GE(size * power * power, 1) << size;
    EXPECT_LT(size * power * power, 4) << size;
  }
  EXPECT_EQ(equilibratingPower(0), 1);
  EXPECT_EQ(equilibratingPower(-1), 1);
}

// Two loops in one normal matrix, of 1e6 and 1e-6 kg: the light one's three rows have a row that vanishes, as at a dead
// centre, and the heavy one's two rows are sound. Each row's size is its diagonal entry before it vanished; one row
// of the light loop is measured in a unit 1e9 times larger or smaller, which changes its entries and its size alike.
TEST(Qr, JudgesEachPivotOfANormalMatrixAgainstItsOwnLoop) {
  struct Case {
    double weakness;
    bool dropped, fading;
  };
  // At 2e-6 the weak row's pivot still comes before the heavy loop's. At 1e-4 it holds, but nearer its rounding than
  // its size.
  for (const double unit : {1.0, 1e9, 1e-9}) {
    for (const Case c :
         {Case{1e-7, true, true}, Case{2e-6, true, true}, Case{1e-4, false, true}, Case{1e-1, false, false}}) {
      SCOPED_TRACE(::testing::Message() << c.weakness << ", unit " << unit);
      const Numbers light = loopNormalMatrix(3, 4, 1e6, 2, c.weakness, 9);
      const Numbers sound = loopNormalMatrix(3, 4, 1e6, 2, 1, 9);
      const Numbers heavy = loopNormalMatrix(2, 3, 1e-6, 0, 1, 10);
      Numbers N(25);
      for (int j = 0; j < 3; ++j) std::copy_n(&light[j * 3], 3, &N[j * 5]);
      for (int j = 0; j < 2; ++j) std::copy_n(&heavy[j * 2], 2, &N[(j + 3) * 5 + 3]);
      Numbers sizes{sound[0], sound[4], sound[8], heavy[0], heavy[3]};
      for (int k = 0; k < 5; ++k) N[k * 5] *= unit, N[k] *= unit;
      sizes[0] *= unit * unit;

      Numbers scales(5);
      std::vector<int> links(5);
      normalMatrixScales(N.data(), 5, sizes.data(), scales.data(), links.data(), true);
      // Each loop's largest share of its size, in each row's equilibrated unit.
      const auto share = [&](int i) { return N[i * 6] / sizes[i]; };
      const auto inUnit = [&](int i, double ratio) {
        return ratio * sizes[i] * std::pow(equilibratingPower(sizes[i]), 2);
      };
      const double lightShare = std::max({share(0), share(1), share(2)}), heavyShare = std::max(share(3), share(4));
      EXPECT_THAT(scales, ElementsAre(DoubleEq(inUnit(0, lightShare)), DoubleEq(inUnit(1, lightShare)),
                                      DoubleEq(inUnit(2, lightShare)), DoubleEq(inUnit(3, heavyShare)),
                                      DoubleEq(inUnit(4, heavyShare))));

      Numbers b = randomNumbers(5, 11);
      b[0] *= unit;
      Qr qr(equilibrated(N, sizes), 5, std::vector<int>(5));
      Numbers x = b;
      EXPECT_EQ(holdsEveryPivot(5, qr.A.data(), qr.pivots.data(), scales.data()), !c.dropped);
      EXPECT_EQ(qrNormalSolve(5, qr.A.data(), x.data(), qr.tau.data(), qr.pivots.data(), scales.data(), sizes.data()),
                c.dropped);

      // The heavy loop's multipliers are those of its own rows alone, whatever becomes of the light one's.
      Numbers alone(heavy);
      ASSERT_TRUE(choleskyFactor(alone.data(), 2));
      Numbers heavyB{b[3], b[4]};
      choleskySolve(alone.data(), heavyB.data(), 2);
      EXPECT_THAT((Numbers{x[3], x[4]}), Pointwise(DoubleNear(1e-9 * std::abs(heavyB[0])), heavyB));
      if (c.dropped) {
        EXPECT_EQ(x[2], 0);
      } else {
        Numbers solved = product(N, 5, x);
        solved[0] /= unit;
        b[0] /= unit;
        EXPECT_THAT(solved, Pointwise(DoubleNear(1e-6), b));
      }

      // A Cholesky factor of the same matrix has that pivot fading just as often.
      Numbers factor(N);
      ASSERT_TRUE(choleskyFactor(factor.data(), 5));
      EXPECT_EQ(hasFadingPivot(factor.data(), 5, scales.data(), sizes.data()), c.fading);
    }
  }
}

// Row 0 holds a body of 1e-12 kg·m², which rows 1 and 2 barely touch: their diagonals are 1e-12 of row 0's, and yet
// they are sound. A row that loses its hold beside them is still dropped.
TEST(Qr, KeepsTheRowsBesideAVeryLightBody) {
  struct Case {
    double lightWeight, weakness;
    bool dropped;
  };
  for (const Case c : {Case{1e12, 1, false}, Case{1e12, 1e-7, true}, Case{1, 1e-7, true}}) {
    SCOPED_TRACE(::testing::Message() << c.lightWeight << ", " << c.weakness);
    // Three rows on four coordinates; the last coordinate is the light body's, reached by row 0 alone.
    const auto normalMatrix = [&](double weakness) {
      Numbers J = randomNumbers(3 * 4, 12);
      J[3 * 3] = 1;
      J[1 + 3 * 3] = J[2 + 3 * 3] = 0;
      for (int k = 0; k < 4; ++k) J[2 + k * 3] *= weakness;
      Numbers weighted = transposed(J, 3);
      for (int row = 0; row < 3; ++row) weighted[3 + row * 4] *= c.lightWeight;
      return product(J, 3, weighted);
    };
    const Numbers N = normalMatrix(c.weakness);
    const Numbers sound = normalMatrix(1);
    const Numbers sizes{sound[0], sound[4], sound[8]};

    Numbers scales(3);
    std::vector<int> links(3);
    normalMatrixScales(N.data(), 3, sizes.data(), scales.data(), links.data(), true);
    const Numbers b = randomNumbers(3, 13);
    Qr qr(equilibrated(N, sizes), 3, std::vector<int>(3));
    Numbers x = b;
    EXPECT_EQ(qrNormalSolve(3, qr.A.data(), x.data(), qr.tau.data(), qr.pivots.data(), scales.data(), sizes.data()),
              c.dropped);
    if (c.dropped) {
      EXPECT_EQ(x[2], 0);
    } else {
      EXPECT_THAT(product(N, 3, x), Pointwise(DoubleNear(1e-9), b));
    }

    Numbers factor(N);
    ASSERT_TRUE(choleskyFactor(factor.data(), 3));
    EXPECT_EQ(hasFadingPivot(factor.data(), 3, scales.data(), sizes.data()), c.dropped);
  }
}

TEST(Qr, MeasuresLengthsWithoutOverflowOrUnderflow) {
  for (const double scale : {1e200, 1.0, 1e-200}) {
    const Numbers x{3 * scale, 0, -4 * scale};
    EXPECT_DOUBLE_EQ(householderVector(x.data(), 3), 5 * scale);
  }
}

}  // namespace
}  // namespace dynacore
