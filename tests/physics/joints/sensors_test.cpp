// Sensors and actuators against closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/support/joint_kinds.h"
#include "tests/support/run.h"

namespace test {
namespace {

using std::numbers::pi;

void expectNear(const Vec& actual, const Vec& expected) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-8) << "component " << i;
}

// A turntable, drawn from the table to the ground, and a slider that a force holds at one radius on it.
TEST(Wiring, EachBlockGetsItsOwnSignals) {
  for (const std::string dimension : {"2D Only", "3D Only"}) {
    SCOPED_TRACE(dimension);
    Diagram d;
    // The spindle's coordinate is the ground's turn relative to the table, so -90 degrees turns
    // the table by +90. With the cargo's 1000 g the slider weighs 3 kg, and at radius 0.5 it needs
    // an inward force of 3 * 0.5 times the squared rate. The tether supplies that, and its -7
    // cancels the jet's push of 7 along the slot, so the slider stays where it is.
    d.environment(R"("Gravity": [0, 0, -10], "Dimensionality": ")" + dimension + '"')
        .body("Table", 5, diagonal(2, 2, 3), {})
        .body("Slider", 2, diagonal(1, 1, 1), {0.5, 0, 0})
        .joint("Spindle", "Table", kGround, {}, {revolute("R1", kZ)})
        .joint("Slot", "Table", "Slider", {0.5, 0, 0}, {prismatic("P1", kX)})
        .actuate("Motor", "Spindle", "R1", "motion", {"-90 * t^2", "-180 * t", "-180"})
        .set("Motor", R"("AngleUnits": "deg", "ArcVelocityUnits": "deg/s", "ArcAccelerationUnits": "deg/s^2")")
        .actuate("Tether", "Slot", "P1", "force", {"-3 * 0.5 * Turn.ArcVelocity^2 - 7"})
        .attach("Jet", "BodyActuatorForceTorque", d.port("Slider", {0.5, 0, 0}),
                R"("ReferenceFrame": "Local", "Force": true, "Torque": true, "Signal": [0, 0, 4, 7, 0, 0])")
        .attach("Cargo", "BodyActuatorMassInertia", d.port("Slider", {0.5, 0, 0}),
                R"("Mass": true, "MassUnits": "g", "Signal": [1000])")
        .senseJoint("Turn", "Spindle", "R1", {"Angle", "ArcVelocity", "ArcAcceleration", "Torque"})
        .senseJoint("Guide", "Slot", "P1", {"CoordPosition", "Force", "ReactionForce", "ReactionMoment"},
                    R"("ReactionSensedSide": "Follower", "ReactionReferenceFrame": "Local")")
        .senseBody("World", "Slider", {0.5, 0, 0}, {"CoordPosition", "Velocity", "Pose"})
        .senseBody("Own", "Slider", {0.5, 0, 0}, {"Acceleration", "ArcAcceleration"}, R"("ReferenceFrame": "Local")");

    // After a second the table has made a quarter turn; its rate and its acceleration are both π.
    const Table table = simulate(d);
    const std::size_t end = table.size() - 1;
    EXPECT_NEAR(table.last("Turn.Angle"), -pi / 2, 1e-12);
    EXPECT_NEAR(table.last("Turn.ArcAcceleration"), -pi, 1e-12);
    // The motor turns the table's inertia of 3, the slider's own 1 and 3 kg at a squared radius of
    // 0.25, all at π, while the jet's torque of 4 helps. The outer minus comes from the joint
    // being drawn from table to ground.
    EXPECT_NEAR(table.last("Turn.Torque"), -((3 + 1 + 3 * 0.25) * pi - 4), 1e-8);
    EXPECT_NEAR(table.last("Guide.CoordPosition"), 0, 1e-8);
    EXPECT_NEAR(table.last("Guide.Force"), -1.5 * pi * pi - 7, 1e-8);
    // Along the slot this is the tether's force. Across it, 3 kg accelerate at 0.5π, and upwards
    // the slot carries 3 kg against a gravity of 10.
    expectNear(table.vec("Guide.ReactionForce", end), {-1.5 * pi * pi - 7, 1.5 * pi, 30});
    // The slider's own inertia of 1 needs a moment of π, of which the jet gives 4.
    expectNear(table.vec("Guide.ReactionMoment", end), {0, 0, pi - 4});
    expectNear(table.vec("World.CoordPosition", end), {0, 0.5, 0});
    expectNear(table.vec("World.Velocity", end), {-0.5 * pi, 0, 0});
    // Only the first three entries of the pose are read. They are the slider's x axis in world
    // axes, now along y; a matrix stored by rows would give -y here.
    expectNear(table.vec("World.Pose", end), kY);
    expectNear(table.vec("Own.Acceleration", end), {-0.5 * pi * pi, 0.5 * pi, 0});
    expectNear(table.vec("Own.ArcAcceleration", end), {0, 0, pi});
  }
}

TEST(AngleSensor, WrapsToHalfATurnAndScalesAScrewsRate) {
  const std::pair<double, double> cases[] = {{pi, pi}, {-pi, pi}, {3 * pi, -pi}, {4, 4 - 2 * pi}, {-7, 2 * pi - 7}};
  for (const std::string className : {"Joint", "ScrewJoint"}) {
    for (const auto& [angle, reading] : cases) {
      Diagram d = pendulum();
      // With a stop time of 0 the last row is the starting state itself, so no integration error
      // enters and the tight tolerances can hold. A start at 4 reads 4 - 2π, about -2.28, and the
      // rate of π rad/s reads 180 deg/s.
      d.solver(R"("stop": 0)")
          .set("Hinge", R"("ClassName": ")" + className + '"')
          .set("Swing", R"("ArcVelocityUnits": "deg/s")")
          .start("Start", "Hinge", "R1", angle, pi);
      const Table table = simulate(d);
      EXPECT_NEAR(table.last("Swing.Angle"), reading, 1e-14) << className << ' ' << angle;
      EXPECT_NEAR(table.last("Swing.ArcVelocity"), 180, 1e-12) << className;
    }
  }
}

// The elbow stands 0.3 m off the shoulder's plane: the forces that it passes on, the lower arm's inertia included,
// bend the shoulder about x and y. The plane's own run must report them as the spatial run does.
TEST(ReactionSensor, APlanarRunGivesTheOutOfPlaneMomentsOfASpatialOne) {
  Diagram d;
  d.environment(R"("Gravity": [0, -9.81, 0])")
      .body("Upper", 2, diagonal(0.002, 0.17, 0.17), {0.5, 0, 0})
      .body("Lower", 1, diagonal(0.022, 0.001, 0.022), {1, -0.25, 0.3})
      .joint("Shoulder", kGround, "Upper", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("Elbow", "Upper", "Lower", {1, 0, 0.3}, {revolute("R1", kZ)})
      .start("Start", "Elbow", "R1", 0.4, -1)
      .senseJoint("Bearing", "Shoulder", "R1", {"ReactionMoment", "ReactionForce"},
                  R"("ReactionSensedSide": "Follower", "ReactionReferenceFrame": "Absolute")");
  // The planar setting goes to a copy, so that d is still unchanged for the spatial run.
  const Table planar = simulate(Diagram(d).environment(R"("Dimensionality": "2D Only")"));
  const Table spatial = simulate(d.environment(R"("Dimensionality": "3D Only")"));
  // Two runs that both reported no moment about x would agree as well, so this makes sure that
  // there is one to compare.
  EXPECT_GT(std::abs(spatial.at("Bearing.ReactionMoment[0]", 0)), 0.1);
  EXPECT_LT(largestDifference(planar, spatial), 1e-9);
}

// The three quaternion signals are each other's derivatives, whichever way the tree runs through the joint.
TEST(QuaternionSensor, GivesConsistentRates) {
  constexpr double kStep = 1e-3;
  for (const bool reversed : {false, true}) {
    Diagram d = carriedLoad({"Ball", {spherical()}}, reversed);
    d.solver(R"("stop": 0.3, "output_step": )" + json(kStep))
        .senseJoint("Q", "Joint", "S", {"Quaternion", "QuaternionDT", "QuaternionDDT"});
    const Table table = simulate(d);
    // The slope is a central difference and needs a row on either side, so the last row but one is
    // the latest that can serve. Its error shrinks with the square of kStep, which leaves room
    // within the tolerances below.
    const std::size_t row = table.size() - 2;
    for (const std::string entry : {"[0]", "[1]", "[2]", "[3]"}) {
      const auto slope = [&](const std::string& name) {
        return (table.at(name + entry, row + 1) - table.at(name + entry, row - 1)) / (2 * kStep);
      };
      EXPECT_NEAR(slope("Q.Quaternion"), table.at("Q.QuaternionDT" + entry, row), 1e-4);
      EXPECT_NEAR(slope("Q.QuaternionDT"), table.at("Q.QuaternionDDT" + entry, row), 1e-3);
    }
  }
}

}  // namespace
}  // namespace test
