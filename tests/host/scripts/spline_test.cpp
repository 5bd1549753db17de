/*
 * Checks interpolated curves by their piecewise cubics instead of by sampled points. The helper
 * jet evaluates a piece at one of its ends, and expectSmoothJoin compares two such results where
 * pieces meet. The tests apply this to the inner joins of a natural curve and to the whole ring of
 * a periodic one, then look at the messages for unusable points.
 */
#include "host/scripts/spline.h"

#include <gmock/gmock.h>

#include <cmath>

#include "tests/support/run.h"

namespace {

using host::Point;
using host::Spline;
using host::SplineEnds;

/// Value, first and second derivative of one coordinate, at the start or the end of a piece.
Point jet(const Spline& spline, std::size_t piece, std::size_t axis, bool atEnd) {
  // The coefficients run from the cubic term down to the constant, in a parameter that starts at 0
  // at the piece's own break. At the start h is 0, which leaves d, c and 2b.
  const auto& [a, b, c, d] = spline.pieces[piece];
  const double h = atEnd ? spline.breaks[piece + 1] - spline.breaks[piece] : 0;
  return {((a[axis] * h + b[axis]) * h + c[axis]) * h + d[axis], (3 * a[axis] * h + 2 * b[axis]) * h + c[axis],
          6 * a[axis] * h + 2 * b[axis]};
}

void expectSmoothJoin(const Spline& spline, std::size_t before, std::size_t after) {
  for (std::size_t axis = 0; axis < 3; ++axis) {
    EXPECT_THAT(jet(spline, before, axis, true),
                testing::Pointwise(testing::DoubleNear(1e-10), jet(spline, after, axis, false)));
  }
}

const std::vector<Point> kPoints{{0, 0, 0}, {3, 4, 0}, {3, 5, 0}, {1, 5, 2}, {-1, 2, 1}};

TEST(Spline, ANaturalCurveIsSmoothThroughItsPointsAndStraightAtItsEnds) {
  const Spline spline = interpolate(kPoints, SplineEnds::kNatural);
  ASSERT_EQ(spline.pieces.size(), 4U);
  EXPECT_EQ(spline.breaks.front(), 0);
  EXPECT_EQ(spline.breaks.back(), 1);
  // The breaks follow the distances between points: 5 from the first to the second and 1 to the
  // third, hence 5 / (5 + 1). The ratio is free of the scaling that ends the breaks at 1.
  EXPECT_NEAR(spline.breaks[1] / spline.breaks[2], 5.0 / 6, 1e-15);
  for (std::size_t k = 1; k < 4; ++k) {
    EXPECT_EQ(spline.pieces[k].d, kPoints[k]);
    expectSmoothJoin(spline, k - 1, k);
  }
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // No piece starts at the last point, so it is checked as the end of the last piece.
    EXPECT_NEAR(jet(spline, 3, axis, true)[0], kPoints.back()[axis], 1e-12);
    EXPECT_NEAR(jet(spline, 0, axis, false)[2], 0, 1e-10);
    EXPECT_NEAR(jet(spline, 3, axis, true)[2], 0, 1e-10);
  }
}

TEST(Spline, APeriodicCurveClosesSmoothlyWithOrWithoutItsLastPoint) {
  // The closing point is left out, repeated exactly, or repeated with a rounding error. Five
  // pieces are expected in all three cases, so a repeat must not add a piece of no length.
  for (const std::vector<Point>& closing : {std::vector<Point>{}, {{0, 0, 0}}, {{0, -2e-16, 0}}}) {
    std::vector<Point> points = kPoints;
    points.insert(points.end(), closing.begin(), closing.end());
    const Spline spline = interpolate(points, SplineEnds::kPeriodic);
    ASSERT_EQ(spline.pieces.size(), 5U);
    for (std::size_t k = 0; k < 5; ++k) {
      expectSmoothJoin(spline, k, (k + 1) % 5);
    }
  }
}

TEST(Spline, SaysWhyThereIsNoCurve) {
  const auto failure = [](const std::vector<Point>& points, SplineEnds ends) {
    return test::failureOf([&] { interpolate(points, ends); });
  };
  using testing::HasSubstr;
  EXPECT_THAT(failure({{1, 2, 3}}, SplineEnds::kNatural), HasSubstr("at least two"));
  // Three points are given, but the last repeats the first and only two are distinct.
  EXPECT_THAT(failure({{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, SplineEnds::kPeriodic), HasSubstr("three distinct"));
  EXPECT_THAT(failure({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, SplineEnds::kNatural), HasSubstr("2 and 3 coincide"));
  EXPECT_THAT(failure({{0, 0, 0}, {NAN, 0, 0}}, SplineEnds::kNatural), HasSubstr("finite"));
}

}  // namespace
