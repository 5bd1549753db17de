// Loops whose constraint Jacobian loses rank, now and then or always.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

/// Four hinges put twenty rows on eighteen coordinates, and yet it moves, because all the axes meet in the origin.
Linkage sphericalFourBar() {
  const auto pin = [](const char* name, const Vec& point) { return Linkage::Pin{name, point, revolute("R1", point)}; };
  return {{pin("A", {0, 0, 1}), pin("B", {0.1, 0.3, 1}), pin("C", {0.8, 0.6, 1}), pin("D", {0.9, 0, 1})}, "C"};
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
