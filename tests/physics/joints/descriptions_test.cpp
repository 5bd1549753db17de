// One machine, described in two ways, moves in one way.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/support/joint_kinds.h"
#include "tests/support/run.h"

namespace test {
namespace {

const Texts kBodyOutputs = {"CoordPosition", "Velocity", "Acceleration", "ArcVelocity", "ArcAcceleration", "Pose"};
const Texts kReactions = {"ReactionMoment", "ReactionForce"};

class EitherEnd : public ::testing::TestWithParam<JointKind> {};

// Seen from the other end, the order of the primitives and the sign of each coordinate change, and the sides swap.
TEST_P(EitherEnd, MayBeTheBase) {
  const JointKind& kind = GetParam();
  const auto run = [&](bool reversed) {
    const double sign = reversed ? -1 : 1;
    Diagram d = carriedLoad(reversed ? kind.turnedRound() : kind, reversed);
    d.solver(R"("stop": 0.5)").senseBody("Probe", "Load", {1, 0, 0.5}, kBodyOutputs);

    // Both runs take the names from the unturned kind, so turnedRound() must keep them for the
    // same physical primitive to be driven in either run.
    const Primitive& first = kind.primitives.front();
    const Primitive& last = kind.primitives.back();
    // A primitive with a zero axis has no single coordinate to start or push. For the others, the
    // reversed run starts at -0.3 with a speed of 0.7 and is pushed by -2 cos(3t), which is the
    // same motion seen from the other end.
    if (first.axis != Vec{}) {
      d.start("Start", "Joint", first.name, sign * 0.3, sign * -0.7)
          .actuate("Push", "Joint", first.name, "force", {json(sign) + " * 2 * cos(3 * t)"});
    }
    // A joint with one primitive already carries the force, so no motion is imposed on it as well.
    if (last.axis != Vec{} && last.name != first.name) {
      const std::string factor = json(sign * 0.2);
      d.actuate("Drive", "Joint", last.name, "motion", {factor + "*sin(t)", factor + "*cos(t)", factor + "*-sin(t)"});
    }
    // The load is the follower in the first run and the base in the reversed one, so both runs
    // read the reaction on the load.
    const std::string side = std::string(R"("ReactionSensedSide": )") + (reversed ? R"("Base")" : R"("Follower")");
    d.senseJoint("OnLoad", "Joint", first.name, kReactions, side + R"(, "ReactionReferenceFrame": "Local")");
    return simulate(d);
  };
  EXPECT_LT(largestDifference(run(false), run(true)), 1e-6);
}

// GoogleTest allows only letters, digits and underscores in these names and wants them distinct,
// which binds the names of the kinds.
INSTANTIATE_TEST_SUITE_P(Joints, EitherEnd, ::testing::ValuesIn(primitiveJointKinds()),
                         [](const auto& info) { return info.param.name; });

TEST(ReversedConnector, MovesLikeTheSameOneCut) {
  for (const JointKind& kind : connectorKinds()) {
    Diagram d = carriedLoad(kind, true);
    d.solver(R"("stop": 0.5)").senseBody("Probe", "Load", {1, 0, 0.5}, kBodyOutputs);
    const Table inTree = simulate(d);
    // The first table has to be taken before this, since the same diagram is changed in place.
    d.set("Joint", R"("CutJoint": true)")
        .joint("Free", kGround, "Load", {},
               {prismatic("P1", kX), prismatic("P2", kY), prismatic("P3", kZ), spherical()});
    EXPECT_LT(largestDifference(inTree, simulate(d)), 1e-6) << kind;
  }
}

/// A point of a plane that is skew to all three axes and misses the origin.
Vec inPlane(double u, double v) { return {(2 * u - v + 2) / 3, (2 * u + 2 * v - 1) / 3, (-u + 2 * v + 2) / 3}; }
// The three directions are perpendicular and of length 3, and inPlane(u, v) goes a distance u
// along the first and v along the second. The plane passes 1 from the origin, at kNormal / 3.
constexpr Vec kAlong{2, 2, -1};
constexpr Vec kAcross{-1, 2, 2};
constexpr Vec kNormal{2, -1, 2};
const std::string kTilted = R"("Orientation": [25, -40, 70])";

/// An arm in that plane with every kind of actuator and sensor, in world and in local axes and in odd units. Its bodies
/// are balanced about the plane, so that the planar engine's reactions out of it are exact too.
Diagram tiltedArm() {
  Diagram d;
  d.environment(R"("Gravity": [1, -9, 3])")
      .body("Upper", 2, diagonal(0.3, 0.3, 0.3), inPlane(0.5, 0.1))
      .body("Lower", 1, diagonal(0.2, 0.2, 0.2), inPlane(1.4, -0.2))
      .joint("Shoulder", kGround, "Upper", inPlane(0, 0), {revolute("R1", kNormal)})
      .block("Elbow", "Joint",
             primitives({prismatic("P1", kAlong), revolute("R1", {-2, 1, -2}), prismatic("P2", kAcross)}));
  // The elbow's two points are drawn 0.1 apart along kAlong and 0.2 along kAcross, a gap that its
  // two sliders can span. The spring reads its travel in centimetres, so a travel of 0.01 m gives
  // a force of -0.3.
  d.connect(d.port("Lower", inPlane(1.1, 0.2), kTilted), "Elbow.B")
      .connect(d.port("Upper", inPlane(1, 0), kTilted), "Elbow.F")
      .start("Start", "Shoulder", "R1", 0.4, -1)
      .actuate("Spring", "Elbow", "P1", "force", {"-0.3 * Travel.CoordPosition"})
      .actuate("Drive", "Elbow", "P2", "motion", {"0.1*sin(t)", "0.1*cos(t)", "-0.1*sin(t)"})
      .senseJoint("Travel", "Elbow", "P1", {"CoordPosition", "Velocity", "Acceleration", "Force"},
                  R"("CoordPositionUnits": "cm")")
      .senseJoint("Effort", "Elbow", "P2", {"Force"})
      .senseJoint("Bend", "Elbow", "R1", {"Angle", "ArcVelocity", "ArcAcceleration"}, R"("AngleUnits": "deg")");

  for (const std::string axes : {"Absolute", "Local"}) {
    const std::string frame = R"("ReferenceFrame": ")" + axes + '"';
    // The raw string needs its own delimiter, because the parenthesis and quote that end "sin(t)"
    // would close a plain one. The first three signals are the torque and the last three the
    // force.
    d.attach("Push" + axes, "BodyActuatorForceTorque", d.port("Lower", inPlane(1.5, 0.3), kTilted),
             frame + R"J(, "Force": true, "Torque": true, "Signal": [0.2, "sin(t)", -0.3, 1, -2, "t"])J");
    d.attach("Ballast" + axes, "BodyActuatorMassInertia", d.port("Upper", inPlane(0.7, 0.3), kTilted),
             frame + R"(, "Mass": true, "Inertia": true, "Signal": ["t", 0.1, 0, 0, 0, 0.1, 0, 0, 0, 0.1])");
    std::string outputs = frame + R"(, "VelocityUnits": "cm/s")";
    for (const std::string& output : kBodyOutputs) outputs += ", \"" + output + "\": true";
    // This point is off the plane: its product with kNormal is 6 where the plane has 3, a distance
    // of 1. The planar run must still place it correctly in space.
    d.attach("Probe" + axes, "BodySensor", d.port("Lower", {1, 2, 3}, kTilted), outputs);

    for (const std::string side : {"Base", "Follower"}) {
      const std::string where = R"("ReactionReferenceFrame": ")" + axes + R"(", "ReactionSensedSide": ")" + side + '"';
      for (const std::string joint : {"Shoulder", "Elbow"})
        d.senseJoint(joint + axes + side, joint, "R1", kReactions, where);
    }
  }
  return d;
}

// The diagram is taken by value, so setting the dimension leaves the caller's copy as it was for
// the next run.
Table simulateIn(const std::string& dimension, Diagram d) {
  return simulate(d.environment(R"("Dimensionality": ")" + dimension + '"'));
}

TEST(TiltedPlane, GivesWhatSpaceGivesForEverySignal) {
  EXPECT_LT(largestDifference(simulateIn("2D Only", tiltedArm()), simulateIn("3D Only", tiltedArm())), 1e-6);
}

// The curve's frame is also its sensor's, and one array serves both.
TEST(TiltedPlane, CarriesACurveAndItsSensor) {
  // Gives one coordinate of the curve's three points, relative to where the bead starts; the
  // middle point is that start, hence the 0. For axis 0 the outer entries are -5/3 and 3.5/3.
  const auto breaks = [](int axis) {
    const auto entry = [&](double u, double v) { return inPlane(u, v)[axis] - inPlane(0, 0)[axis]; };
    return json(Vec{entry(-2, 1), 0, entry(2, 0.5)});
  };
  Diagram d;
  // The hinge and the table already keep both bodies from moving along the normal, so in space the
  // curve's hold in that direction is redundant, and the warning is switched off.
  d.environment(R"("Gravity": [-1, -8, -3])")
      .settings(R"("WarnOnRedundantConstraints": false)")
      .solver(R"("stop": 0.5)")
      .body("Wire", 2, diagonal(1, 1, 1), inPlane(0.3, 0))
      .body("Bead", 1, diagonal(0.1, 0.1, 0.1), inPlane(0, 0))
      .joint("Hinge", kGround, "Wire", inPlane(0.5, 1), {revolute("R1", kNormal)})
      .joint("Table", kGround, "Bead", inPlane(0, 0), {prismatic("P1", kAlong), prismatic("P2", kAcross)})
      .edge("Thread", "PointCurve", "Bead", "Wire", inPlane(0, 0), inPlane(0, 0),
            R"("Xbreaks": )" + breaks(0) + R"(, "Ybreaks": )" + breaks(1) + R"(, "Zbreaks": )" + breaks(2))
      .attach("Contact", "ConstraintSensor", "Thread",
              R"("ReferenceFrame": "Local", "SensedSide": "Follower", "ReactionForce": true)")
      .senseBody("Probe", "Bead", inPlane(0, 0), {"CoordPosition"});

  // In space the force along the normal is shared with the joints in no definite way.
  const Table planar = simulateIn("2D Only", d);
  const Table spatial = simulateIn("3D Only", d);
  // Only the parts within the plane are compared. The local force is read in the wire's axes, but
  // these turn about kNormal, so the two directions still leave out its normal part.
  for (const std::string signal : {"Probe.CoordPosition", "Contact.ReactionForce"}) {
    for (const Vec& direction : {kAlong, kAcross}) {
      const auto component = [&](const Table& table) {
        const Vec value = table.vec(signal, table.size() - 1);
        return std::inner_product(value.begin(), value.end(), direction.begin(), 0.0);
      };
      EXPECT_NEAR(component(planar), component(spatial), 1e-6) << signal;
    }
  }
}

}  // namespace
}  // namespace test
