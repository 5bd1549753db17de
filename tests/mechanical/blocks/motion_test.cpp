// What the blocks' signs, units and frames mean once the machine moves.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "tests/mechanical/blocks/compiled.h"

namespace test {
namespace {

// Has to equal the gravity that the machines run with: the default one in the stiction test and
// the -9.81 written out in the curve test.
constexpr double kGravity = 9.81;
constexpr double kDegree = std::numbers::pi / 180;
constexpr double kTolerance = 1e-6;

// Reads the table's last row, so the table must have at least one. The values are copied out,
// which lets them be compared with the matcher `near`.
std::vector<double> lastVector(const Table& table, const std::string& name) {
  const Vec vector = table.vec(name, table.size() - 1);
  return {vector.begin(), vector.end()};
}

/// Runs `check` on the planar and on the spatial engine's results.
template <class Check>
void inBothDimensions(const Diagram& diagram, Check check) {
  // Each pass works on its own copy of the diagram, so the settings of the planar run do not carry
  // over to the spatial one. The trace names the engine that a failing check belongs to.
  for (const std::string dimensionality : {"2D Only", "3D Only"}) {
    SCOPED_TRACE(dimensionality);
    check(simulate(Diagram(diagram)
                       .settings(R"("WarnOnRedundantConstraints": false)")
                       .environment(R"("Dimensionality": ")" + dimensionality + '"')));
  }
}

TEST(Motion, GearsTurnAlikeHoweverTheirJointsAreDrawn) {
  const Vec wheelCentre{0.4, 0, 0};
  // Takes the diagram by value, so a drawing can be used for several runs. The motor gives a
  // constant torque of 0.25 on the pinion's side. The wheel is measured on its body and not on its
  // joint, because the drawings differ in that joint's direction.
  const auto driven = [&](Diagram diagram) {
    return diagram.actuate("Motor", "Input", "R1", "force", {"0.25"})
        .senseJoint("In", "Input", "R1", {"Angle"})
        .senseBody("Out", "Wheel", wheelCentre, {"ArcVelocity"});
  };
  const auto check = [](const Table& table) {
    // The wheel turns at a third of the pinion's speed, so its inertia 0.27 counts as 0.27 / 3² =
    // 0.03 at the pinion: 0.25 / (0.02 + 0.03) = 5.
    const double acceleration = 0.25 / (0.02 + 0.27 / 9);
    // From rest, one second at 5 rad/s² gives an angle of 5 / 2 = 2.5.
    EXPECT_NEAR(table.last("In.Angle"), acceleration / 2, kTolerance);
    // The wheel runs at a third of the speed and the other way round, so -5 / 3.
    EXPECT_NEAR(table.last("Out.ArcVelocity[2]"), -acceleration / 3, kTolerance);
  };

  // The same machine drawn in four ways. The axis and the direction of the output joint, or the
  // place where a loop is cut, must not change how the wheel moves.
  const std::vector<std::pair<const char*, Diagram>> drawings{
      {"plain", gearPair()},
      {"opposite axes", gearPair().set("Output", primitives({revolute("R1", {0, 0, -1})}))},
      {"reversed joint", gearPair().remove("Output").remove("Ground2").joint("Output", "Wheel", kGround, wheelCentre,
                                                                             {revolute("R1", kZ)})},
      {"cut joint", gearPairWithIdler(wheelCentre)},
  };
  for (const auto& [what, drawing] : drawings) {
    SCOPED_TRACE(what);
    inBothDimensions(driven(drawing), check);
  }
  // On a cylindrical joint only the speeds are tied together.
  check(simulate(driven(gearPair().block("Output", "CylindricalJoint"))));
}

TEST(Motion, PlanetRollsRoundADrivenSun) {
  // The carrier hangs on the sun, so the sun's walk runs against the tree.
  const Diagram diagram = gearPair()
                              .remove("Output")
                              .remove("Ground2")
                              .body("Carrier", 1, kBallInertia, {0.2, 0, 0})
                              .joint("Sun", "Carrier", "Pinion", {0, 0, 0}, {revolute("R1", kZ)})
                              .joint("Planet", "Carrier", "Wheel", {0.4, 0, 0}, {revolute("R1", kZ)})
                              .actuate("Motor", "Input", "R1", "motion", {"t^2", "2*t", "2"})
                              .solver(R"("stop": 0.5)")
                              .senseJoint("OfSun", "Sun", "R1", {"Angle"})
                              .senseJoint("OfPlanet", "Planet", "R1", {"Angle"});
  inBothDimensions(diagram, [](const Table& table) {
    // The motor turns the pinion by only 0.5² = 0.25, so an angle above 0.5 proves that the
    // carrier swings as well. It also keeps the next check from passing as 0 = 0.
    EXPECT_GT(std::abs(table.last("OfSun.Angle")), 0.5);
    // Both angles are measured against the carrier, where the gear ratio of -1/3 holds however the
    // carrier itself moves.
    EXPECT_NEAR(table.last("OfPlanet.Angle"), -table.last("OfSun.Angle") / 3, kTolerance);
  });
}

TEST(Motion, ExchangingBaseAndFollowerNegatesAJointsCoordinates) {
  // Builds one physical machine in two drawings: sign 1 has the ground as the base, sign -1 the
  // rod.
  const auto arm = [](double sign) {
    const bool forwards = sign > 0;
    // Seen from the ground, the slide has to come before the hinge in both drawings. The list runs
    // from base to follower, so it is turned round when the rod is the base.
    std::vector list{prismatic("P1", {1, 1, 0}), revolute("R1", kZ)};
    if (!forwards) {
      std::ranges::reverse(list);
    }
    // The reaction is taken on the rod in both drawings, whichever end of the joint the rod is.
    const std::string rodSide = forwards ? "Follower" : "Base";
    // All coordinates, speeds and loads below carry the sign. For -1 the motion signals become
    // -t², -2t and -2, so each is still the derivative of the one before it.
    return Diagram()
        .body("Rod", 1, kBallInertia, {0.5, 0, 0})
        .joint("Mount", forwards ? kGround : "Rod", forwards ? "Rod" : kGround, {0, 0, 0}, list)
        .start("Start", "Mount", "R1", sign * 0.3, sign * 2)
        .actuate("Motor", "Mount", "R1", "force", {json(sign * 1.5)})
        .actuate("Feed", "Mount", "P1", "motion", {json(sign) + "*t^2", json(sign) + "*2*t", json(sign * 2)})
        .senseJoint("Turn", "Mount", "R1", {"Angle", "ReactionForce"},
                    R"("ReactionReferenceFrame": "Local", "ReactionSensedSide": ")" + rodSide + '"')
        .senseJoint("Slide", "Mount", "P1", {"Force"})
        .senseBody("Tip", "Rod", {1, 0, 0}, {"CoordPosition"});
  };

  // One forward run is the reference for both backward runs, the planar and the spatial one.
  const Table forwards = simulate(arm(1));
  inBothDimensions(arm(-1), [&](const Table& backwards) {
    EXPECT_NEAR(backwards.last("Turn.Angle"), -forwards.last("Turn.Angle"), kTolerance);
    EXPECT_NEAR(backwards.last("Slide.Force"), -forwards.last("Slide.Force"), kTolerance);
    // These vectors belong to the rod and not to the joint's direction, so they must agree without
    // a change of sign.
    for (const char* vector : {"Tip.CoordPosition", "Turn.ReactionForce"}) {
      EXPECT_THAT(lastVector(backwards, vector), near(lastVector(forwards, vector), kTolerance)) << vector;
    }
  });
}

TEST(Motion, SignalsTakeTheUnitsOfTheirDialogs) {
  // A spring and a damper on a rod that starts at 30 degrees.
  const Table inSI =
      simulate(pendulum()
                   .start("Start", "Hinge", "R1", 30 * kDegree, 0)
                   .actuate("Spring", "Hinge", "R1", "force", {"-5*Swing.Angle - 0.2*Swing.ArcVelocity"}));
  // The same pendulum in other units. The sensor now gives degrees, so kDegree takes the spring
  // law back to radians, and 1e7 turns its N*m into the dyn*cm that the actuator expects. 981
  // cm/s² are 9.81 m/s².
  const Table inOthers = simulate(
      pendulum()
          .set("Swing", R"("AngleUnits": "deg", "ArcVelocityUnits": "deg/s")")
          .environment(R"("Gravity": [0, -981, 0], "GravityUnits": "cm/s^2")")
          .attach(
              "Start", "InitialCondition", "Hinge",
              R"("InitialConditions": [{"PrimitiveName": "R1", "IsSet": true, "CoordPosition": 30, "AngleUnits": "deg"}])")
          .actuate("Spring", "Hinge", "R1", "force",
                   {json(1e7 * kDegree) + "*(-5*Swing.Angle - 0.2*Swing.ArcVelocity)"})
          .set("Spring", R"("TorqueUnits": "dyn*cm")"));
  // The sensed values are in degrees and have to be converted before they can be compared.
  EXPECT_NEAR(inOthers.last("Swing.Angle") * kDegree, inSI.last("Swing.Angle"), kTolerance);
  EXPECT_NEAR(inOthers.last("Swing.ArcVelocity") * kDegree, inSI.last("Swing.ArcVelocity"), kTolerance);
}

TEST(Motion, LocalAxesTurnWithTheirFrame) {
  // The frame's x axis is the direction in which the rod's tip moves, so the push is a constant torque.
  Diagram diagram = pendulum().environment(R"("Gravity": [0, 0, 0])");
  // The quarter turn points the port's x axis across the rod and its y axis along the rod towards
  // the hinge.
  const std::string tip = diagram.port("Rod", {1, 0, 0}, kQuarterTurn);
  diagram
      .attach("Push", "BodyActuatorForceTorque", tip,
              R"("Force": true, "ReferenceFrame": "Local", "Signal": [1, 0, 0])")
      .attach("Local", "BodySensor", tip, R"("Velocity": true, "Acceleration": true, "ReferenceFrame": "Local")")
      .attach("World", "BodySensor", tip, R"("Pose": true)");

  inBothDimensions(diagram, [](const Table& table) {
    // The angular acceleration is 3, so after one second the angle is 3 / 2 and the speed 3.
    EXPECT_NEAR(table.last("Swing.Angle"), 1.5, kTolerance);
    EXPECT_THAT(lastVector(table, "Local.Velocity"), near({3, 0, 0}, kTolerance));
    // x holds the tangential part, 3 * 1 m, and y the centripetal part, 3² * 1 m = 9. It is
    // positive because the local y axis points to the hinge.
    EXPECT_THAT(lastVector(table, "Local.Acceleration"), near({3, 9, 0}, kTolerance));
    // The first three values of the pose are the port's x axis in World, square to a rod that
    // stands at 1.5 rad.
    EXPECT_THAT(lastVector(table, "World.Pose"), near({-std::sin(1.5), std::cos(1.5), 0}, kTolerance));
  });
}

TEST(Motion, CurveLiesInTheAxesOfItsFollower) {
  // The wire falls by 3 in 4 along World's y. Its frame is turned a quarter about x, the normal of the machine's plane.
  Diagram diagram;
  // Gravity acts along z, because the bead can move only in the y-z plane. In the stand's axes the
  // wire runs along (0, 3, 4) / 5; the turn about x makes that (0, -4, 3) / 5 in World.
  diagram.environment(R"("Gravity": [0, 0, -9.81])")
      .body("Bead", 1, kBallInertia, {0, 0, 0})
      .body("Stand", 1, kBallInertia, {0, 0, 0})
      .joint("Plane", kGround, "Bead", {0, 0, 0}, {prismatic("P1", kY), prismatic("P2", kZ)})
      .joint("Foot", kGround, "Stand", {0, 0, 0}, {weld()})
      .block("Wire", "PointCurve", R"("Xbreaks": [0, 0, 0], "Ybreaks": [3, 0, -3], "Zbreaks": [4, 0, -4])")
      .connect(diagram.port("Bead", {0, 0, 0}), "Wire.B")
      .connect("Wire.F", diagram.port("Stand", {0, 0, 0}, R"("Orientation": [90, 0, 0])"))
      .attach("Load", "ConstraintSensor", "Wire",
              R"("ReactionForce": true, "SensedSide": "Follower", "ReferenceFrame": "Local")")
      .senseBody("At", "Bead", {0, 0, 0}, {"CoordPosition"});

  inBothDimensions(diagram, [](const Table& table) {
    // Along the wire 3/5 of gravity acts, so the bead slides 0.6 * 9.81 / 2 = 2.943 m in one
    // second, well within the 5 m from the middle of the wire to its end.
    const double travel = 0.6 * kGravity / 2;
    EXPECT_THAT(lastVector(table, "At.CoordPosition"), near({0, 0.8 * travel, -0.6 * travel}, kTolerance));
    const double pressure = 0.8 * kGravity;
    // The bead, of mass 1, presses with 0.8 * 9.81 = 7.848. In World this points along (0, -0.6,
    // -0.8); in the stand's turned axes it reads (0, -0.8, 0.6).
    EXPECT_THAT(lastVector(table, "Load.ReactionForce"), near({0, -0.8 * pressure, 0.6 * pressure}, kTolerance));
  });
}

TEST(Motion, StictionHoldsAPrimitiveBehindAFreeOne) {
  // P1 falls freely along y while P2 lies across gravity and has stiction. The locked primitive
  // thus sits behind a moving one, and its place in the joint differs from its place among the
  // actuators.
  const Diagram diagram =
      mounted({prismatic("P1", kY), prismatic("P2", kX)})
          .senseJoint("Fall", "Mount", "P1", {"CoordPosition"})
          .senseJoint("Slide", "Mount", "P2", {"CoordPosition"})
          .attach("Friction", "JointStictionActuator", "Mount", R"("Primitive": "P2", "Signal": [1, 0, -1, 3, -3])");
  inBothDimensions(diagram, [](const Table& table) {
    EXPECT_NEAR(table.last("Fall.CoordPosition"), -kGravity / 2, kTolerance);
    EXPECT_NEAR(table.last("Slide.CoordPosition"), 0, kTolerance);
  });
}

}  // namespace
}  // namespace test
