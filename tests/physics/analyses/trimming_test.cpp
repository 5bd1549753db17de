// Equilibria, which the host finds only if the engine's residuals are right.
#include <gmock/gmock.h>

#include <cmath>

#include "host/simulation/trim.h"
#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

using ::testing::HasSubstr;

Table trimmed(Diagram diagram) {
  const host::Equilibrium found = host::trim(*diagram.environment(R"("AnalysisType": "Trimming")").load());
  return {found.columnNames, {found.row}};
}

TEST(Trimming, AnInitialConditionOnTheCutJointDoesNotHoldTheLoop) {
  Linkage d = parallelogram();
  d.actuate("Motor", "A", "R1", "force", {"5"}).start("Start", "C", "R1", 0, 0);
  EXPECT_NEAR(trimmed(d).last("At1.CoordPosition[0]"), 0.75 + 5 / kParallelogramMoment, 1e-8);
}

// The curve's parameter lies between the quaternion and its rate among the states.
TEST(Trimming, ABallJointHangsFromABeadAtTheBottomOfItsWire) {
  for (const bool reversed : {false, true}) {
    Diagram d;
    d.body("Bead", 1, diagonal(1, 1, 1), {-0.5, 0.25, 0})
        .body("Bob", 1, diagonal(0.1, 0.1, 0.1), {-0.47, -0.95, 0.04})
        .joint("Plane", kGround, "Bead", {-0.5, 0.25, 0}, {prismatic("P1", kX), prismatic("P2", kY)})
        .joint("Ball", reversed ? "Bob" : "Bead", reversed ? "Bead" : "Bob", {-0.5, 0.25, 0}, {spherical()})
        .edge("Wire", "PointCurve", "Bead", kGround, {-0.5, 0.25, 0}, {0, 0, 0},
              R"("Xbreaks": [-1, -0.5, 0, 0.5, 1], "Ybreaks": [1, 0.25, 0, 0.25, 1])")
        .senseBody("At", "Bob", {-0.47, -0.95, 0.04}, {"CoordPosition"})
        .senseJoint("Turn", "Ball", "S", {"Quaternion"});
    const Vec centre = trimmed(d).vec("At.CoordPosition", 0);
    EXPECT_LT(std::hypot(centre[0], centre[1] + std::hypot(1.2, 0.05), centre[2]), 1e-7) << reversed;
  }
}

TEST(Trimming, AVelocityRowAloneHasOnePort) {
  Diagram d;
  d.body("Wheel", 2, diagonal(0.1, 0.1, 0.2), {0, 0, 0})
      .joint("Axle", kGround, "Wheel", {0, 0, 0}, {prismatic("P1", kX), revolute("R1", kZ)})
      .edge("Grip", "ConstantVelocity", kGround, "Wheel", {}, {},
            R"("Coef_Omega_Follower": [0, 0, 0.5], "Coef_V_Follower": [1, 0, 0])")
      .senseJoint("Travel", "Axle", "P1", {"CoordPosition"})
      .actuate("Spring", "Axle", "P1", "force", {"6 - 4 * Travel.CoordPosition"});
  EXPECT_NEAR(trimmed(d).last("Travel.CoordPosition"), 1.5, 1e-8);
}

TEST(Trimming, RefusesStiction) {
  Diagram d = pendulum();
  addStiction(d, "Hinge", "R1", {"0", "0", "0", "1", "-1"});
  EXPECT_THAT(failureOf([&] { trimmed(d); }), HasSubstr("cannot be linearized or trimmed"));
}

}  // namespace
}  // namespace test
