// Equilibria, which the host finds only if the engine's residuals are right.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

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

struct TrimmedLoop {
  const char* name;
  std::vector<Vec> pins;  ///< from the ground pin "P0" along the links; the last pin is on the ground
  Vec slide;              ///< the axis of the last pin's slide; zero where it is a hinge
  std::vector<double> masses;
};

/// The loop drawn `size` times as large, its masses kept and its inertias scaled with it, under the Earth's gravity
/// or under gravity scaled with the drawing, cut at pin `cut`. The sensor "Turn" follows the first pin.
Diagram scaledLoop(const TrimmedLoop& loop, double size, bool scaledGravity, std::size_t cut) {
  Diagram d;
  const auto at = [&](const Vec& point) { return Vec{point[0] * size, point[1] * size, point[2] * size}; };
  const std::size_t links = loop.pins.size() - 1;
  for (std::size_t i = 0; i < links; ++i) {
    const Vec& from = loop.pins[i];
    const Vec& to = loop.pins[i + 1];
    // A piston on its slide is a link of no length; it gets the inertia of one of 0.1.
    const double inertia =
        std::max(std::pow(to[0] - from[0], 2) + std::pow(to[1] - from[1], 2), 0.01) * size * size / 12;
    d.body("Link" + std::to_string(i), loop.masses[i], diagonal(inertia, inertia, inertia),
           at({(from[0] + to[0]) / 2, (from[1] + to[1]) / 2, 0}));
  }
  for (std::size_t i = 0; i <= links; ++i) {
    const std::string base = i == 0 ? std::string(kGround) : "Link" + std::to_string(i - 1);
    const std::string follower = i == links ? std::string(kGround) : "Link" + std::to_string(i);
    const bool slides = i == links && loop.slide != Vec{};
    const Primitive primitive = slides ? prismatic("P1", loop.slide) : revolute("R1", kZ);
    d.joint("P" + std::to_string(i), base, follower, at(loop.pins[i]), {primitive},
            std::string(R"("CutJoint": )") + (i == cut ? "true" : "false"));
  }
  const double gravity = kGravity * (scaledGravity ? size : 1);
  return d.senseJoint("Turn", "P0", "R1", {"Angle"})
      .environment(R"("Gravity": [0, )" + json(-gravity) + R"(, 0], "ConstraintAbsTolerance": )" + json(1e-10 * size) +
                   R"(, "LinearAssemblyTolerance": )" + json(1e-3 * size));
}

// The angles of an equilibrium do not depend on the machine's size or on gravity, only its time does; the search must
// measure its residuals, which mix accelerations, lengths and speeds, in the machine's own units.
TEST(Trimming, ScaledCopiesOfALoopRestAtTheSameAngles) {
  const TrimmedLoop loops[] = {
      // Crank 0.5, coupler 1.2, rocker 0.8 and ground 1, drawn away from its equilibrium.
      {"four-bar",
       {{0, 0, 0},
        {0.41266780745483916, -0.2823212366975177, 0},
        {1.5829047610321134, -0.5479252134790795, 0},
        {1, 0, 0}},
       {},
       {1, 2, 1.5}},
      {"parallelogram",
       {{0, 0, 0}, {0.5, -0.8660254037844386, 0}, {1.5, -0.8660254037844386, 0}, {1, 0, 0}},
       {},
       {1, 1, 1}},
      {"slider-crank",
       {{0, 0, 0}, {0.3, 0.1, 0}, {0.3 + std::sqrt(0.55), -0.2, 0}, {0.3 + std::sqrt(0.55), -0.2, 0}},
       kX,
       {1, 1.5, 2}},
      // The piston slides up a slope of one in two.
      {"inclined slider-crank",
       {{0, 0, 0},
        {0.2632747685671118, 0.1438276615812609, 0},
        {1.0432653903266789, 0.3216326951633394, 0},
        {1.0432653903266789, 0.3216326951633394, 0}},
       {2, 1, 0},
       {1, 0.5, 2}},
  };
  for (const TrimmedLoop& loop : loops) {
    for (std::size_t cut = 1; cut < loop.pins.size(); ++cut) {
      const double reference = trimmed(scaledLoop(loop, 1, false, cut)).last("Turn.Angle");
      for (const double size : {1e-3, 1e-2, 1e3}) {
        for (const bool scaledGravity : {false, true}) {
          SCOPED_TRACE(std::string(loop.name) + " cut at P" + std::to_string(cut) + " drawn " + json(size) +
                       (scaledGravity ? " times as large, gravity too" : " times as large"));
          EXPECT_NEAR(trimmed(scaledLoop(loop, size, scaledGravity, cut)).last("Turn.Angle"), reference, 1e-8);
        }
      }
    }
  }
}

/// A crank-rocker on hinges 1 apart, crank 0.3, coupler 1 and rocker 0.8, drawn open with the crank at 60 degrees,
/// each link of unit mass: the pins with the crank turned by `turn` on the branch on which it is drawn.
std::vector<Vec> crankRockerPins(double turn) {
  const double crank = std::numbers::pi / 3 + turn;
  const Vec pin{0.3 * std::cos(crank), 0.3 * std::sin(crank), 0};
  const double dx = 1 - pin[0], dy = -pin[1], reach = std::hypot(dx, dy);
  const double along = (1 - 0.64 + reach * reach) / (2 * reach), across = std::sqrt(1 - along * along);
  return {{0, 0, 0},
          pin,
          {pin[0] + (along * dx - across * dy) / reach, pin[1] + (along * dy + across * dx) / reach, 0},
          {1, 0, 0}};
}

/// Where the potential of gravity and of a spring k (θ - bias) on the crank is stationary along the drawn branch.
std::vector<double> crankRockerEquilibria(double k, double bias) {
  const auto potential = [&](double turn) {
    const std::vector<Vec> pins = crankRockerPins(turn);
    double height = 0;
    for (std::size_t i = 0; i + 1 < pins.size(); ++i) height += (pins[i][1] + pins[i + 1][1]) / 2;
    return kGravity * height + k * (turn - bias) * (turn - bias) / 2;
  };
  const auto slope = [&](double turn) { return (potential(turn + 1e-6) - potential(turn - 1e-6)) / 2e-6; };
  std::vector<double> roots;
  for (double from = -4 * std::numbers::pi; from < 4 * std::numbers::pi; from += 1e-3) {
    double low = from, high = from + 1e-3;
    if (slope(low) * slope(high) > 0) continue;
    for (int i = 0; i < 60; ++i) (slope(low) * slope((low + high) / 2) <= 0 ? high : low) = (low + high) / 2;
    roots.push_back((low + high) / 2);
  }
  return roots;
}

// A loop closes on two branches, which only poses that take it apart join: a trim must stay on the one on which the
// machine is drawn, whichever joint is cut and at every size, where its steps used to open the loop and close it
// crossed. Where the drawn branch has no equilibrium, the crossed one is none of the machine either.
TEST(Trimming, ACrankRockerOnASpringRestsOnItsDrawnBranch) {
  struct Spring {
    double k, bias;
    bool restsNowhere = false;
  };
  for (const Spring spring : {Spring{20, -3}, Spring{5, -2}, Spring{2, -3}, Spring{2, -4, true}}) {
    const std::vector<double> equilibria = crankRockerEquilibria(spring.k, spring.bias);
    const TrimmedLoop loop{"crank-rocker", crankRockerPins(0), {}, {1, 1, 1}};
    for (const std::size_t cut : {std::size_t{4}, std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
      for (const double size : {1e-3, 1.0, 1e3}) {
        SCOPED_TRACE(json(spring.k) + " (θ - " + json(spring.bias) + ") cut at P" + std::to_string(cut) + " drawn " +
                     json(size) + " times as large");
        Diagram d = scaledLoop(loop, size, true, cut);
        d.actuate("Spring", "P0", "R1", "force",
                  {json(-spring.k * size * size) + " * (Turn.Angle - " + json(spring.bias) + ")"});
        if (spring.restsNowhere) {
          EXPECT_THAT(failureOf([&] { trimmed(d); }), HasSubstr("No equilibrium was found"));
          continue;
        }
        const double turn = trimmed(d).last("Turn.Angle");
        const auto nearest = std::ranges::min(equilibria, {}, [&](double root) { return std::abs(root - turn); });
        EXPECT_NEAR(turn, nearest, 1e-7);
      }
    }
  }
}

/// An RSSR loop drawn `size` times as large: a crank of 0.1 on z at the origin, drawn at 40 degrees, a rocker of 0.3 on
/// x at (0.6, 0, 0.3), a coupler of 0.73 spherical at the crank and universal at the rocker, each of unit mass, a
/// spring on each hinge, under gravity along -z, cut at `cut` ("" lets the program choose). "Turn" follows the crank.
Diagram springRssr(double size, bool scaledGravity, const std::string& cut) {
  const auto at = [&](const Vec& point) { return Vec{point[0] * size, point[1] * size, point[2] * size}; };
  const auto middle = [&](const Vec& a, const Vec& b) {
    return at({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2});
  };
  const auto cutIf = [&](const char* joint) {
    return std::string(R"("CutJoint": )") + (cut == joint ? "true" : "false");
  };
  const Vec crankPin{0.07648421872844885, 0.0644217687237691, 0};
  const Vec hinge{0.6, 0, 0.3};
  const Vec rockerPin{0.6, -0.29364724938623066, 0.36141085350246194};
  const double inertia = 0.01 * size * size;
  const double gravity = kGravity * (scaledGravity ? size : 1);
  const std::string stiffness = json(-0.3 * size * (scaledGravity ? size : 1));
  Diagram d;
  d.body("Crank", 1, diagonal(inertia, inertia, inertia), middle({0, 0, 0}, crankPin))
      .body("Coupler", 1, diagonal(inertia, inertia, inertia), middle(crankPin, rockerPin))
      .body("Rocker", 1, diagonal(inertia, inertia, inertia), middle(hinge, rockerPin))
      .joint("J1", kGround, "Crank", {0, 0, 0}, {revolute("R1", kZ)}, cutIf("J1"))
      .joint("SA", "Crank", "Coupler", at(crankPin), {spherical()}, cutIf("SA"))
      .joint("UB", "Rocker", "Coupler", at(rockerPin),
             {revolute("R1", kX), revolute("R2", {0, 0.7103834832266774, 0.7038148241964878})}, cutIf("UB"))
      .joint("J4", kGround, "Rocker", at(hinge), {revolute("R1", kX)}, cutIf("J4"))
      .senseJoint("Turn", "J1", "R1", {"Angle"})
      .senseJoint("Swing", "J4", "R1", {"Angle"})
      .actuate("CrankSpring", "J1", "R1", "force", {stiffness + " * Turn.Angle"})
      .actuate("RockerSpring", "J4", "R1", "force", {stiffness + " * Swing.Angle"});
  return d.environment(R"("Gravity": [0, 0, )" + json(-gravity) + R"(], "ConstraintAbsTolerance": )" +
                       json(1e-10 * size) + R"(, "LinearAssemblyTolerance": )" + json(1e-3 * size));
}

// Drawn where the potential along its free motion bends upward, this loop falls into the minimum at a crank turn of
// 1.738023760508 (the root of the potential's slope along the drawn branch), and a search from the drawn pose heads
// there or to the maximum at -1.274 as the cut and the units happen to weigh its first step. A trim must reach the
// same equilibrium whichever joint is cut and at every size.
TEST(Trimming, ASpatialLoopFallingIntoAMinimumRestsThereAtEveryCutAndSize) {
  for (const std::string cut : {"", "J4", "UB"}) {
    for (const double size : {1e-3, 1.0, 1e3}) {
      for (const bool scaledGravity : {false, true}) {
        SCOPED_TRACE("cut " + (cut.empty() ? std::string("by the program") : "at " + cut) + ", drawn " + json(size) +
                     (scaledGravity ? " times as large, gravity too" : " times as large"));
        EXPECT_NEAR(trimmed(springRssr(size, scaledGravity, cut)).last("Turn.Angle"), 1.738023760508, 1e-8);
      }
    }
  }
}

// A rod drawn 60 degrees above level, where the potential bends downward, rests upright: an equilibrium that is no
// minimum still stands where the search finds it.
TEST(Trimming, ARodDrawnNearUprightRestsUpright) {
  const double half = 0.5 * std::numbers::sqrt3 / 2;
  Diagram d;
  d.body("Rod", 1, diagonal(1.0 / 12, 1.0 / 12, 1.0 / 12), {0.25, half, 0})
      .joint("Hinge", kGround, "Rod", {0, 0, 0}, {revolute("R1", kZ)})
      .senseJoint("Swing", "Hinge", "R1", {"Angle"});
  EXPECT_NEAR(trimmed(d).last("Swing.Angle"), std::numbers::pi / 6, 1e-8);
}

TEST(Trimming, RefusesStiction) {
  Diagram d = pendulum();
  addStiction(d, "Hinge", "R1", {"0", "0", "0", "1", "-1"});
  EXPECT_THAT(failureOf([&] { trimmed(d); }), HasSubstr("cannot be linearized or trimmed"));
}

}  // namespace
}  // namespace test
