// Assembly, and the choice among redundant constraint rows.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

/// A door whose hinges "Upper" and, if wanted, "Lower" lie on a line through the origin.
Diagram door(const Vec& axis, bool twoHinges) {
  Diagram d;
  d.body("Door", 20, diagonal(3, 2, 4), {0.4, 0.1, -0.3})
      .joint("Upper", kGround, "Door", {0, 0, 0}, {revolute("R1", axis)})
      .senseJoint("Swing", "Upper", "R1", {"Angle", "ArcVelocity", "Torque"});
  const Vec lower{-1.3 * axis[0], -1.3 * axis[1], -1.3 * axis[2]};
  if (twoHinges) d.joint("Lower", kGround, "Door", lower, {revolute("R1", axis)}, R"("CutJoint": true)");
  return d;
}

/// Two links on one pin at the origin, welded at their tips at (0.4, 0, 0) by "Tips": a compound pendulum. The first
/// pin "First" starts at `angle` and 1 rad/s; the sensors "A1" and "A2" follow the two pins.
Diagram weldedLinks(const std::string& cut, double angle) {
  Diagram d;
  d.body("Long", 1, diagonal(0.001, 0.01, 0.01), {0.2, 0, 0})
      .body("Short", 0.5, diagonal(0.001, 0.005, 0.005), {0.25, 0, 0})
      .joint("First", kGround, "Long", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("Second", kGround, "Short", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("Tips", "Long", "Short", {0.4, 0, 0}, {weld()})
      .start("Start", "First", "R1", angle, 1)
      .senseJoint("A1", "First", "R1", {"Angle", "ArcVelocity"})
      .senseJoint("A2", "Second", "R1", {"Angle", "ArcVelocity"});
  if (!cut.empty()) d.set(cut, R"("CutJoint": true)");
  return d;
}

TEST(Assembly, FollowsAFarInitialConditionOnTheDrawnBranch) {
  for (const char* cut : {"A", "C"}) {
    SCOPED_TRACE(cut);
    Linkage d = sliderCrank(0.3, 1, cut);
    d.start("Start", "A", "R1", 1.4, 2).solver(R"("stop": 0)");
    const Table table = simulate(d);
    const double height = 0.3 * std::cos(1.4);
    const double reach = std::sqrt(1 - height * height);
    EXPECT_NEAR(table.last("At2.CoordPosition[0]"), -0.3 * std::sin(1.4) + reach, 1e-12);
    EXPECT_NEAR(table.last("At2.Velocity[0]"), 2 * (-height + height * 0.3 * std::sin(1.4) / reach), 1e-12);
  }
}

TEST(Assembly, NamesTheJointThatCannotClose) {
  Linkage d = fourBar();
  d.start("Start", "D", "R1", 2.5, 0);
  EXPECT_THAT(runFailure(d), AllOf(HasSubstr("A constraint has been violated."), HasSubstr("m/C")));
}

TEST(Redundancy, ASecondDriverOnOneFreedomIsRefused) {
  for (const std::string second : {"D", "C"}) {
    Linkage d = fourBar();
    d.actuate("Motor", "A", "R1", "motion", {"t", "1", "0"}).actuate("Rival", second, "R1", "motion", {"0", "0", "0"});
    EXPECT_THAT(runFailure(d), HasSubstr("Motion is overdetermined by redundant driver(s)")) << second;
  }
}

// Before the weld closes, the first pin's column is independent of the second's: only the closed loop can tell
// whether the initial condition is redundant. A start a right angle away also closes on rows chosen anew.
TEST(Redundancy, AnInitialConditionOnWeldedLinksMovesThemAlikeWhicheverJointIsCut) {
  const Console console;
  for (const double angle : {0.8, std::numbers::pi / 2}) {
    for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
      for (const std::string solver : {"Stabilizing", "Tolerancing", "Machine precision"}) {
        SCOPED_TRACE(json(angle) + " " + dimensions + " " + solver);
        const auto run = [&](const std::string& cut) {
          Diagram d = weldedLinks(cut, angle)
                          .environment(R"("Dimensionality": ")" + dimensions + R"(", "ConstraintSolverType": ")" +
                                       solver + '"');
          return simulate(d);
        };
        const Table welded = run("Tips");
        EXPECT_LT(largestDifference(welded, run("Second")), 1e-9);
        EXPECT_LT(largestDifference(welded, run("")), 1e-9);
      }
    }
  }
}

// Whether the second pin's start agrees with the first's or not, the closed loop leaves it nothing to set.
TEST(Redundancy, ASecondDriverOnWeldedLinksIsRefused) {
  const std::vector<std::function<void(Diagram&)>> seconds = {
      [](Diagram& d) { d.start("Again", "Second", "R1", 0.8, 1); },
      [](Diagram& d) { d.start("Again", "Second", "R1", 0.5, 1); },
      [](Diagram& d) { d.actuate("Motor", "Second", "R1", "motion", {"0.8 + t", "1", "0"}); }};
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    Diagram d = weldedLinks("Tips", 0.8);
    seconds[i](d);
    EXPECT_THAT(runFailure(d),
                AllOf(HasSubstr("Motion is overdetermined by redundant driver(s)"), HasSubstr("m/First")))
        << i;
  }
}

TEST(Redundancy, AFlatLoopInSpaceDropsThreeRowsAndSaysSoOnce) {
  Linkage d = fourBar();
  const Table planar = simulate(d);
  d.environment(R"("Dimensionality": "3D Only")").settings(R"("WarnOnRedundantConstraints": true)");
  const Console console;
  EXPECT_LT(largestDifference(planar, simulate(d)), 1e-7);
  EXPECT_EQ(console.text, "Warning: 3 position constraint equations associated with block: m/C were redundant. \n");
}

// The second hinge's rows are nothing but rounding noise, which must not pass for a constraint.
TEST(Redundancy, ADoorOnTwoSkewHingesSwingsAsOnOne) {
  const Console console;
  for (const Vec& axis : {Vec{0.3, 0.9, 0.2}, Vec{-0.71, 0.13, 0.55}, Vec{0.1, -0.2, 0.77}}) {
    for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
      for (const bool driven : {false, true}) {
        SCOPED_TRACE(json(axis) + dimensions + (driven ? " driven" : ""));
        const auto run = [&](bool twoHinges) {
          Diagram d = door(axis, twoHinges).environment(R"("Dimensionality": ")" + dimensions + '"');
          if (driven) d.actuate("Opener", "Upper", "R1", "motion", {"t^2", "2*t", "2"});
          return simulate(d);
        };
        EXPECT_LT(largestDifference(run(false), run(true)), 1e-7);
      }
    }
  }
}

TEST(Redundancy, WarnsOfASingularStart) {
  Linkage d({{"A", {0, 0, 0}}, {"B", {1, 0, 0}}, {"C", {2.5, 0, 0}}, {"D", {1.5, 0, 0}}}, "C");
  d.solver(R"("stop": 0)").settings(R"("WarnOnSingularInitialAssembly": true)");
  const Console console;
  simulate(d);
  EXPECT_EQ(console.text,
            "Warning: The initial configuration has 1 active constraint, but a perturbation of the initial "
            "configuration has 2 constraints. \n");
}

}  // namespace
}  // namespace test
