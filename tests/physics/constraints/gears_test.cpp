// Gear pairs and trains against their ratios and their reflected inertia.
#include <gmock/gmock.h>

#include <cmath>

#include "tests/support/run.h"

namespace test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

constexpr double kInertia = 0.02;

/// A balanced wheel on the joint "<name>Axle", with the sensor "<name>Turn".
void addWheel(Diagram& d, const std::string& name, const std::string& carrier, const Vec& centre,
              const Vec& axis = kZ) {
  d.body(name, 1, diagonal(kInertia, kInertia, kInertia), centre)
      .joint(name + "Axle", carrier, name, centre, {revolute("R1", axis)})
      .senseJoint(name + "Turn", name + "Axle", "R1", {"Angle", "ArcVelocity"});
}

std::string radii(double base, double follower) {
  return R"("BaseRadius": )" + json(base) + R"(, "FollowerRadius": )" + json(follower);
}

/// A pinion of radius 0.1 at the origin, under a torque of 0.01, and a wheel of radius 0.3.
Diagram pair(const Vec& centre, const Vec& axis) {
  Diagram d;
  addWheel(d, "Pinion", kGround, {0, 0, 0});
  addWheel(d, "Wheel", kGround, centre, axis);
  return d.edge("Mesh", "GearConstraint", "Pinion", "Wheel", {0, 0, 0}, centre, radii(0.1, 0.3))
      .actuate("Motor", "PinionAxle", "R1", "force", {"0.01"})
      .attach("Tooth", "ConstraintSensor", "Mesh", R"("ReactionForce": true, "SensedSide": "Follower")");
}

TEST(Gears, APairTurnsInItsRatioAndSharesTheTorque) {
  struct Case {
    const char* name;
    Diagram diagram;
    double ratio;
  };
  const Case cases[] = {{"external", pair({0.4, 0, 0}, kZ), -1.0 / 3},
                        {"axle flipped", pair({0.4, 0, 0}, {0, 0, -1}), 1.0 / 3},
                        {"internal", pair({-0.2, 0, 0}, kZ), 1.0 / 3},
                        {"bevel", pair({0.1, 0, 0.3}, kX), 1.0 / 3}};
  for (Case c : cases) {
    for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
      SCOPED_TRACE(c.name + (", " + dimensions));
      const Table table = simulate(c.diagram.environment(R"("Dimensionality": ")" + dimensions + '"'));
      const double acceleration = 0.01 / (kInertia * (1 + c.ratio * c.ratio));
      EXPECT_NEAR(table.last("PinionTurn.Angle"), acceleration / 2, 1e-9);
      EXPECT_NEAR(table.last("WheelTurn.Angle"), c.ratio * acceleration / 2, 1e-9);
      EXPECT_NEAR(table.last("Tooth.ReactionForce[1]"), kInertia * acceleration / 3 / 0.3, 1e-9);
    }
  }
}

// Equal pitch circles in an internal mesh share their centre. Drawn apart by the linear tolerance they still pass the
// contact test, and the point of contact stays put on both: the wheels turn together, as one body of twice the inertia.
TEST(Gears, EqualWheelsInAnInternalMeshTurnTogether) {
  for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
    SCOPED_TRACE(dimensions);
    const Vec centre{1e-3, 0, 0};
    Diagram d;
    addWheel(d, "Pinion", kGround, {0, 0, 0});
    addWheel(d, "Wheel", kGround, centre);
    d.edge("Mesh", "GearConstraint", "Pinion", "Wheel", {0, 0, 0}, centre, radii(0.1, 0.1))
        .actuate("Motor", "PinionAxle", "R1", "force", {"0.01"})
        .environment(R"("Dimensionality": ")" + dimensions + '"');
    const Table table = simulate(d);
    EXPECT_NEAR(table.last("PinionTurn.Angle"), 0.01 / (2 * kInertia) / 2, 1e-9);
    EXPECT_NEAR(table.last("WheelTurn.Angle"), 0.01 / (2 * kInertia) / 2, 1e-9);
  }
}

TEST(Gears, APlanetarySetObeysTheWillisRelation) {
  constexpr double kSun = 0.1;
  constexpr double kPlanet = 0.15;
  constexpr double kRing = kSun + 2 * kPlanet;
  const Vec hub{0, 0, 0};
  const Vec pin{kSun + kPlanet, 0, 0};
  Diagram d;
  for (const char* name : {"Sun", "Carrier", "Ring"}) addWheel(d, name, kGround, hub);
  addWheel(d, "Planet", "Carrier", pin);
  // A mesh needs both wheels hinged to one body. The two extra hinges are cut, and redundant.
  for (const std::string name : {"Sun", "Ring"}) {
    d.joint(name + "Bearing", "Carrier", name, hub, {revolute("R1", kZ)}, R"("CutJoint": true)");
  }
  d.settings(R"("WarnOnRedundantConstraints": false)");
  d.edge("Inner", "GearConstraint", "Sun", "Planet", hub, pin, radii(kSun, kPlanet));
  d.edge("Outer", "GearConstraint", "Planet", "Ring", pin, hub, radii(kPlanet, kRing));
  const Table table = simulate(d.actuate("Motor", "SunAxle", "R1", "force", {"0.3"}).solver(R"("stop": 0.4)"));

  for (const std::string output : {"Turn.Angle", "Turn.ArcVelocity"}) {
    const double carrier = table.last("Carrier" + output);
    EXPECT_GT(std::abs(carrier), 0.1);
    EXPECT_NEAR(kSun * (table.last("Sun" + output) - carrier), -kRing * (table.last("Ring" + output) - carrier), 1e-8);
  }
}

TEST(Gears, ThatCannotMeshAreNamed) {
  const std::pair<Diagram, const char*> cases[] = {
      {pair({0, 0, 0}, kZ), "cannot have collocated geometric centers"},
      {pair({0.45, 0, 0}, kZ), "do not contact each other. Place"},
      {pair({0, 0, 0.3}, kZ).environment(R"("Dimensionality": "3D Only")"), "Both gear axes lie along the line"},
      {pair({0, 0, 0.3}, kX), "The gear axes are mutually perpendicular"},
      {pair({0, 0.4, 0}, kX), "gear constraint block: m/Mesh contact each other are not parallel"}};
  for (const auto& [diagram, message] : cases)
    EXPECT_THAT(runFailure(diagram), AllOf(HasSubstr(message), HasSubstr("m/Mesh")));
}

}  // namespace
}  // namespace test
