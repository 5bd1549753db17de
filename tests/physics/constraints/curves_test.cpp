// Beads on wires.
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// Each test that loops over these two settings holds both to the same expected numbers, so the
// result must not depend on which one is in force.
constexpr const char* kDimensions[] = {R"("Dimensionality": "Auto-detect")", R"("Dimensionality": "3D Only")"};

/// Adds a bead of 1 kg that slides on "Wire", which the body `carrier` holds at the origin. Left alone it would move in
/// the x-y plane, or in space.
Diagram& addBead(Diagram& d, const std::string& carrier, const Vec& at, const std::string& curve,
                 bool inSpace = false) {
  // Only sliding freedoms are listed, so the bead cannot turn and all its kinetic energy is in its
  // velocity. The third slide is needed as soon as the curve leaves the x-y plane.
  std::vector<Primitive> slides{prismatic("P1", kX), prismatic("P2", kY)};
  if (inSpace) slides.push_back(prismatic("P3", kZ));
  // The block names are fixed, and the tests refer to them, so a diagram can take one bead only.
  // The curve's coordinates count from the origin, where the carrier holds it, not from the bead.
  return d.body("Bead", 1, diagonal(0.01, 0.01, 0.01), at)
      .joint("Slides", kGround, "Bead", at, slides)
      .edge("Wire", "PointCurve", "Bead", carrier, at, {0, 0, 0}, curve)
      .senseBody("At", "Bead", at, {"CoordPosition", "Velocity"})
      .settings(R"("WarnOnRedundantConstraints": false)");
}

/// The break members of a curve through these many pieces of point(u), for u from 0 to 1.
template <class Point>
std::string breaks(int pieces, Point point) {
  // Each later axis first closes the list before it, and the return closes the last. Two pieces of
  // {u, 0, 0} give "Xbreaks": [0, 0.5, 1], "Ybreaks": [0, 0, 0], "Zbreaks": [0, 0, 0].
  std::string members;
  for (int axis = 0; axis < 3; ++axis) {
    members += std::string(axis ? "], " : "") + '"' + "XYZ"[axis] + R"(breaks": [)";
    // The factor 1.0 keeps the division out of integers, and the last u comes out as exactly 1,
    // which the closed wire below tests for.
    for (int i = 0; i <= pieces; ++i) members += (i ? ", " : "") + json(point(1.0 * i / pieces)[axis]);
  }
  return members + ']';
}

TEST(PointCurve, ABeadOnATurningRodFeelsTheWholeCoriolisForce) {
  for (const char* dimensions : kDimensions) {
    Diagram d = pendulum().environment(dimensions).environment(R"("Gravity": [0, 0, 0])");
    d.actuate("Motor", "Hinge", "R1", "motion", {"2 * t", "2", "0"});
    // The wire reaches out to 5, beyond the radius of cosh(2), about 3.76, at which the bead ends.
    addBead(d, "Rod", {1, 0, 0}, breaks(5, [](double u) { return Vec{5 * u, 0, 0}; }))
        .start("Start", "Slides", "P1", 0, 0)
        .attach("Push", "ConstraintSensor", "Wire", R"("ReactionForce": true)");
    const Table table = simulate(d);
    const Vec at = table.vec("At.CoordPosition", table.size() - 1);
    const Vec push = table.vec("Push.ReactionForce", table.size() - 1);
    // Along a rod turning at 2 rad/s the radius obeys r'' = 4 r. From r = 1 without radial speed
    // that gives r = cosh(2 t), and r' = 2 sinh(2 t).
    EXPECT_NEAR(std::hypot(at[0], at[1]), std::cosh(2), 1e-7) << dimensions;
    // The rod ends at an angle of 2 rad, so (-sin 2, cos 2) is the direction across it. The push
    // there is 2 m ω r' with m = 1, ω = 2 and r' = 2 sinh(2).
    EXPECT_NEAR(-std::sin(2) * push[0] + std::cos(2) * push[1], 2 * 2 * 2 * std::sinh(2), 1e-6) << dimensions;
  }
}

// Its normals are chosen anew four times a lap. Confined to the plane, it has one redundant row, which changes too.
TEST(PointCurve, ABeadKeepsItsEnergyOverLapsOfAClosedWire) {
  for (const double warp : {0.0, 0.3}) {
    for (const char* dimensions : kDimensions) {
      SCOPED_TRACE(dimensions + json(warp));
      const auto loop = [&](double u) {
        // The last break repeats the first bit for bit; the sine of a rounded 2π would miss zero
        // by about 2e-16 and leave the ends unequal.
        const double angle = 2 * std::numbers::pi * (u == 1 ? 0 : u);
        return Vec{std::sin(angle), -std::cos(angle), warp * std::sin(2 * angle)};
      };
      Diagram d;
      // The bead starts at the bottom, which is the first break. A speed of 8 gives it 32 J in the
      // plane, against the roughly 20 J needed to climb 2 m, so it passes the top and keeps
      // lapping.
      addBead(d, kGround, {0, -1, 0}, breaks(16, loop) + R"(, "EndConditions": "periodic")", warp != 0)
          .start("Start", "Slides", "P1", 0, 8)
          .environment(dimensions)
          .solver(R"("stop": 2.5)");
      const Table table = simulate(d);
      const auto energy = [&](std::size_t row) {
        const Vec v = table.vec("At.Velocity", row);
        return (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / 2 + kGravity * table.at("At.CoordPosition[1]", row);
      };
      // The first row is the reference because the start sets only the x speed: on the warped wire
      // the bead also gets a z speed of 0.6 times that. The radius has the looser tolerance
      // because a curve through 16 pieces only approximates the circle.
      for (std::size_t row = 0; row < table.size(); ++row) {
        EXPECT_NEAR(energy(row), energy(0), 1e-5);
        EXPECT_NEAR(std::hypot(table.at("At.CoordPosition[0]", row), table.at("At.CoordPosition[1]", row)), 1, 1e-3);
      }
    }
  }
}

// A level, straight wire from x = 0 to x = 1. At a speed of 3 a bead from its start reaches the
// end after 1/3 s.
const std::string kShelf = breaks(2, [](double u) { return Vec{u, 0, 0}; });

TEST(PointCurve, ABeadFliesOffTheEndOfAnExtendableWireWhileAnotherLoopStaysClosed) {
  for (const char* dimensions : kDimensions) {
    Linkage d = fourBar();
    // The four-bar is run before anything is added to it, to serve as the reference for its motion
    // beside the bead.
    const Table alone = simulate(d.environment(dimensions));
    d.body("Stand", 1, diagonal(1, 1, 1), {0, 0, 0}).joint("Foot", kGround, "Stand", {0, 0, 0}, {weld()});
    // This closes a second loop through the bead's carrier but leaves x, y and the turn about z
    // free, so it does not hinder a link moving in the plane.
    d.joint("Tie", "Stand", "Link0", {0, 0, 0}, {prismatic("P1", kX), prismatic("P2", kY), revolute("R1", kZ)},
            R"("CutJoint": true)");
    addBead(d, "Stand", {0, 0, 0}, kShelf + R"(, "CanExtrapolate": true)").start("Start", "Slides", "P1", 0, 3);
    const Table table = simulate(d);
    // Nothing pushes along the level wire, so x = 3 t throughout. The fall lasts only the 2/3 s
    // that remain after the end of the wire.
    EXPECT_NEAR(table.last("At.CoordPosition[0]"), 3, 1e-8) << dimensions;
    EXPECT_NEAR(table.last("At.CoordPosition[1]"), -kGravity / 2 * (2.0 / 3) * (2.0 / 3), 1e-7) << dimensions;
    EXPECT_LT(largestDifference(alone, table), 1e-6) << dimensions;
  }
}

// Once it is off, the machine has no rows left at all.
TEST(PointCurve, ABeadThatHasLeftItsWireFeelsNoReaction) {
  for (const char* dimensions : kDimensions) {
    Diagram d;
    addBead(d, kGround, {0, 0, 0}, kShelf + R"(, "CanExtrapolate": true)")
        .start("Start", "Slides", "P1", 0, 3)
        .attach("Push", "ConstraintSensor", "Wire", R"("ReactionForce": true)")
        .environment(dimensions);
    const Table table = simulate(d);
    for (std::size_t row = 0; row < table.size(); ++row) {
      const double time = table.at("time", row);
      // On the level wire the reaction carries the weight of 1 kg; from 1/3 s on it must be zero,
      // not the last value held.
      EXPECT_NEAR(table.at("Push.ReactionForce[1]", row), time < 1.0 / 3 ? kGravity : 0, 1e-9) << dimensions << time;
    }
  }
}

TEST(PointCurve, ABeadThatIsNotOnItsWireIsNamed) {
  Diagram leaving;
  // This is the same run as above but without "CanExtrapolate", so passing the end of the wire
  // must stop it with an error.
  addBead(leaving, kGround, {0, 0, 0}, kShelf).start("Start", "Slides", "P1", 0, 3);
  EXPECT_THAT(runFailure(leaving), AllOf(HasSubstr("Contact point has fallen off curve"), HasSubstr("m/Wire")));

  Diagram betweenBreaks;
  // The point 0.2 is on the straight line but between the breaks at 0 and 0.5, and is still
  // refused. Beads in the other tests are therefore drawn at a break.
  addBead(betweenBreaks, kGround, {0.2, 0, 0}, kShelf);
  EXPECT_THAT(runFailure(betweenBreaks), AllOf(HasSubstr("does not lie on the curve"), HasSubstr("m/Wire")));
}

// Kinematics has no integrated parameter to start from: the search alone must follow, up to the very end.
TEST(PointCurve, IsFollowedInLongStepsFromEndToEnd) {
  Diagram d;
  // The motor prescribes x = t, and y is left for the wire to determine.
  addBead(d, kGround, {0, 0, 0}, breaks(10, [](double u) { return Vec{u, 0.3 * std::sin(3 * u), 0}; }))
      .actuate("Motor", "Slides", "P1", "motion", {"t", "1", "0"})
      .environment(R"("AnalysisType": "Kinematics", "ConstraintRelTolerance": 1e-12, "ConstraintAbsTolerance": 1e-12)");
  const Table table = simulate(d);
  for (std::size_t row = 0; row < table.size(); ++row) {
    // The curve is sure to meet the sine only at its breaks, x = 0, 0.1, 0.2 and so on. Changing
    // the pieces or the output times can therefore break this tolerance without any fault in the
    // search.
    EXPECT_NEAR(table.at("At.CoordPosition[1]", row), 0.3 * std::sin(3 * table.at("time", row)), 1e-8);
  }
}

}  // namespace
}  // namespace test
