// Loops whose constraint Jacobian loses rank, now and then or always.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

/// Four hinges put twenty rows on eighteen coordinates, and yet it moves, because all the axes meet in the origin.
Linkage sphericalFourBar() {
  const auto pin = [](const char* name, const Vec& point) { return Linkage::Pin{name, point, revolute("R1", point)}; };
  return {{pin("A", {0, 0, 1}), pin("B", {0.1, 0.3, 1}), pin("C", {0.8, 0.6, 1}), pin("D", {0.9, 0, 1})}, "C"};
}

/// Three upright cranks of 1 m stand on the ground line 1.5 m apart, with a coupler across each pair of tips. The
/// couplers translate, so their 2 kg ride on the tips: it swings like a pendulum of inertia 3 and moment 3.5 g.
Linkage doubleParallelogram() {
  Linkage linkage({{"A", {0, 0, 0}}, {"B", {0, 1, 0}}, {"C", {1.5, 1, 0}}, {"D", {1.5, 0, 0}}}, "C");
  linkage.body("Coupler", 1, diagonal(0.1875, 0.1875, 0.1875), {2.25, 1, 0})
      .body("Crank", 1, diagonal(1.0 / 12, 1.0 / 12, 1.0 / 12), {3, 0.5, 0})
      .joint("E", "Link2", "Coupler", {1.5, 1, 0}, {revolute("R1", kZ)})
      .joint("F", "Coupler", "Crank", {3, 1, 0}, {revolute("R1", kZ)}, R"("CutJoint": true)")
      .joint("G", "Crank", kGround, {3, 0, 0}, {revolute("R1", kZ)})
      .senseBody("OnCoupler", "Coupler", {2.25, 1, 0}, {"ArcVelocity"})
      .senseBody("OnCrank", "Crank", {3, 0.5, 0}, {"ArcVelocity"});
  return linkage;
}

class HardMechanism : public ::testing::TestWithParam<std::string> {
 protected:
  /// Runs for ten seconds, the first link starting at this rate.
  static Table run(Linkage& linkage, double startRate) {
    linkage.environment(R"("UseRobustSingularityHandling": true, "ConstraintSolverType": ")" + GetParam() + '"')
        .solver(R"("stop": 10, "output_step": 0.05, "rel_tol": 1e-8, "abs_tol": 1e-8)")
        .start("Start", "A", "R1", 0, startRate);
    return simulate(linkage);
  }
};

// Each time that it lies flat it could fold into a crossed linkage, whose coupler would turn.
TEST_P(HardMechanism, AParallelogramTurnsThroughItsFlatPositions) {
  Linkage linkage = parallelogram();
  const Table table = run(linkage, 8);
  EXPECT_LT(linkage.energyDrift(table), 1e-3);
  EXPECT_GT(std::ranges::min(table.column("At0.ArcVelocity[2]")), 0);
  // The coupler of a parallelogram never turns; one that folded into the crossed linkage would, at once.
  for (const double rate : table.column("At1.ArcVelocity[2]")) {
    ASSERT_NEAR(rate, 0, 1e-6);
  }
}

// Each time that the cranks lie along the ground line, the loops' Jacobian loses a rank; the third crank keeps either
// parallelogram from folding.
TEST_P(HardMechanism, AThirdCrankCarriesTwoParallelogramsThroughTheirFlatPositions) {
  constexpr double kInertia = 3;
  constexpr double kMoment = 3.5 * kGravity;
  for (const char* robust : {"true", "false"}) {
    for (const char* dimensions : {"2D Only", "3D Only"}) {
      SCOPED_TRACE(std::string(robust) + ", " + dimensions);
      Linkage linkage = doubleParallelogram();
      linkage.environment(R"("ConstraintSolverType": ")" + GetParam() + R"(", "UseRobustSingularityHandling": )" +
                          robust + R"(, "Dimensionality": ")" + dimensions + '"');
      linkage.solver(R"("stop": 10, "output_step": 0.05, "rel_tol": 1e-8, "abs_tol": 1e-8)")
          .start("Start", "A", "R1", 0, 3);
      const Table table = simulate(linkage);
      ASSERT_EQ(table.last("time"), 10);

      // The first crank's centre stands at half the cosine of its angle from upright.
      const auto energy = [&](std::size_t row) {
        return kInertia / 2 * std::pow(table.at("At0.ArcVelocity[2]", row), 2) +
               kMoment * 2 * table.at("At0.CoordPosition[1]", row);
      };
      for (std::size_t row = 0; row < table.size(); ++row) {
        ASSERT_NEAR(energy(row), energy(0), 1e-4) << table.at("time", row);
        const double rate = table.at("At0.ArcVelocity[2]", row);
        ASSERT_NEAR(table.at("At2.ArcVelocity[2]", row), rate, 1e-6) << table.at("time", row);
        ASSERT_NEAR(table.at("OnCrank.ArcVelocity[2]", row), rate, 1e-6) << table.at("time", row);
        ASSERT_NEAR(table.at("At1.ArcVelocity[2]", row), 0, 1e-6) << table.at("time", row);
        ASSERT_NEAR(table.at("OnCoupler.ArcVelocity[2]", row), 0, 1e-6) << table.at("time", row);
      }
    }
  }
}

TEST_P(HardMechanism, AnOverconstrainedSpatialLoopHoldsItsEnergy) {
  Linkage linkage = sphericalFourBar();
  EXPECT_LT(linkage.energyDrift(run(linkage, 12)), 1e-3);
}

TEST_P(HardMechanism, AFourBarStaysClosedTurnAfterTurn) {
  Linkage linkage = fourBar();
  linkage.senseBody("Coupler", "Link1", {0.9, 0.7, 0}, {"CoordPosition"})
      .senseBody("Rocker", "Link2", {0.9, 0.7, 0}, {"CoordPosition"});
  const Table table = run(linkage, 10);
  EXPECT_LT(linkage.energyDrift(table), 1e-3);
  for (const std::string entry : {".CoordPosition[0]", ".CoordPosition[1]"}) {
    EXPECT_NEAR(table.last("Coupler" + entry), table.last("Rocker" + entry), 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Solvers, HardMechanism, ::testing::Values("Stabilizing", "Tolerancing", "Machine precision"),
                         [](const auto& info) { return info.param.substr(0, info.param.find(' ')); });

}  // namespace
}  // namespace test
