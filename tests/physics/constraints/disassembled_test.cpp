// Disassembled joints close from where they are drawn, and then move like the joints that they stand for.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

constexpr double kInertia = 0.5;
constexpr double kTorque = 0.2;

/// A free body, pushed along and twisted about the y axis, whose centre the joint "Dock" pulls to that axis.
Diagram docking(const std::string& className, const std::string& members, const Vec& centre) {
  Diagram d;
  d.body("Pod", 1, diagonal(kInertia, kInertia, kInertia), centre)
      .joint("Free", kGround, "Pod", centre,
             {prismatic("P1", kX), prismatic("P2", kY), prismatic("P3", kZ), spherical()})
      .edge("Dock", className, kGround, "Pod", {0, 0, 0}, centre, members)
      .senseBody("At", "Pod", centre, {"CoordPosition", "Velocity", "ArcVelocity", "Pose"});
  return d.attach("Twist", "BodyActuatorForceTorque", d.port("Pod", centre),
                  R"("Torque": true, "Signal": )" + json(Vec{kTorque, kTorque, 0}));
}

TEST(DisassembledJoints, AssembleFromAnyAxisAndKeepTheirOwnFreedoms) {
  struct Kind {
    std::string className;
    Primitive (*primitive)(const std::string&, const Vec&);
    std::string letter;
    bool turns, slides;
  };
  const Kind kinds[] = {{"DisassembledRevolute", revolute, "R", true, false},
                        {"DisassembledCylindrical", revolute, "R", true, true},
                        {"DisassembledPrismatic", prismatic, "P", false, true}};
  for (const Kind& kind : kinds) {
    for (const Vec& axis : {kY, Vec{0.6, 0.8, 0}, Vec{0, -0.6, 0.8}, Vec{0, -1, 0}}) {
      SCOPED_TRACE(kind.className + json(axis));
      const std::string axes =
          primitives({kind.primitive(kind.letter + "1", kY), kind.primitive(kind.letter + "2", axis)});
      const Table table = simulate(docking(kind.className, axes, {0.3, 0.2, -0.4}));

      // The second row of the pose takes the drawn axis to its y component.
      const std::size_t last = table.size() - 1;
      EXPECT_NEAR(
          table.last("At.Pose[1]") * axis[0] + table.last("At.Pose[4]") * axis[1] + table.last("At.Pose[7]") * axis[2],
          1, 1e-9);
      EXPECT_NEAR(std::hypot(table.vec("At.CoordPosition", last)[0], table.vec("At.CoordPosition", last)[2]), 0, 1e-8);
      EXPECT_NEAR(table.last("At.Velocity[1]"), kind.slides ? -kGravity : 0, 1e-8);
      EXPECT_NEAR(table.last("At.ArcVelocity[0]"), 0, 1e-8);
      EXPECT_NEAR(table.last("At.ArcVelocity[1]"), kind.turns ? kTorque / kInertia : 0, 1e-8);
    }
  }
}

TEST(DisassembledJoints, ASphericalOneOnlyJoinsThePoints) {
  const Table table = simulate(docking("DisassembledSpherical", "", {0.3, 0.2, -0.4}));
  for (const double coordinate : table.vec("At.CoordPosition", table.size() - 1)) EXPECT_NEAR(coordinate, 0, 1e-8);
  EXPECT_NEAR(table.last("At.ArcVelocity[0]"), kTorque / kInertia, 1e-8);
}

}  // namespace
}  // namespace test
