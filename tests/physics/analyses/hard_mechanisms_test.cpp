// Loops whose constraint Jacobian loses rank, now and then or always.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

/// Four hinges in space, twenty rows for eighteen coordinates, and yet it moves: opposite sides are equally long, and
/// each axis is normal to the two sides that meet there.
Linkage bennettLinkage() {
  const Vec corners[] = {{0.6, 0, 0.2}, {0.15, 0.4, -0.2}, {-0.6, 0, 0.2}, {-0.15, -0.4, -0.2}};
  std::vector<Linkage::Pin> pins;
  for (int i = 0; i < 4; ++i) {
    const auto side = [&](int to, int k) { return corners[(i + to) % 4][k % 3] - corners[i][k % 3]; };
    Vec axis;
    for (int k = 0; k < 3; ++k) axis[k] = side(1, k + 1) * side(3, k + 2) - side(1, k + 2) * side(3, k + 1);
    pins.push_back({std::string(1, "ABCD"[i]), corners[i], revolute("R1", axis)});
  }
  return {pins, "C"};
}

class HardMechanism : public ::testing::TestWithParam<std::string> {
 protected:
  /// Runs a linkage whose first link starts fast enough to go all the way round.
  static void expectEnergyHeld(Linkage linkage, double startRate) {
    linkage.environment(R"("UseRobustSingularityHandling": true, "ConstraintSolverType": ")" + GetParam() + '"')
        .solver(R"("stop": 10, "output_step": 0.05)")
        .start("Start", "A", "R1", 0, startRate)
        .senseJoint("Turn", "A", "R1", {"ArcVelocity"});
    const Table table = simulate(linkage);
    EXPECT_GT(std::ranges::min(table.column("Turn.ArcVelocity")), 0);
    EXPECT_LT(linkage.energyDrift(table), 1e-3);
  }
};

TEST_P(HardMechanism, AParallelogramTurnsThroughItsFlatPositions) { expectEnergyHeld(parallelogram(), 8); }

TEST_P(HardMechanism, AnOverconstrainedSpatialLoopKeepsTurning) { expectEnergyHeld(bennettLinkage(), 12); }

TEST_P(HardMechanism, AFourBarTurnsOnAndOn) { expectEnergyHeld(fourBar(), 10); }

INSTANTIATE_TEST_SUITE_P(Solvers, HardMechanism, ::testing::Values("Stabilizing", "Tolerancing", "Machine precision"),
                         [](const auto& info) { return info.param.substr(0, info.param.find(' ')); });

}  // namespace
}  // namespace test
