// The parallel and constant-velocity constraints, and what the drivers refuse.
#include <gmock/gmock.h>

#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

/// The pendulum with a constraint "Tie" between its tip and a ground at `anchor`.
Diagram tied(const std::string& className, const Vec& anchor, const std::string& members = "") {
  return pendulum().edge("Tie", className, kGround, "Rod", anchor, {1, 0, 0}, members);
}

Diagram driven(Diagram d, const std::string& signal) {
  return d.attach("Input", "ConstraintActuator", "Tie", R"("Signal": )" + signal);
}

TEST(Drivers, WithoutAnInputHoldTheDrawnPoseAndCarryTheLoad) {
  struct Case {
    Diagram diagram;
    const char* column;  ///< it carries half the weight, or that times the rod's length of 1
  };
  const Case cases[] = {{tied("DistanceDriver", {1, 2, 0}), "Load.ReactionForce[1]"},
                        {tied("LinearDriver", {3, 2, 0}, R"("GlobalCoordinate": "Y")"), "Load.ReactionForce[1]"},
                        {tied("AngleDriver", {0, 0, 0}), "Load.ReactionMoment[2]"},
                        {tied("ParallelConstraint", {0, 0, 0}, R"("Axis": [1, 1, 0])"), "Load.ReactionMoment[2]"}};
  for (Case c : cases) {
    c.diagram.settings(R"("WarnOnRedundantConstraints": false)")
        .attach("Load", "ConstraintSensor", "Tie",
                R"("ReactionMoment": true, "ReactionForce": true, "SensedSide": "Follower")");
    for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
      const Table table = simulate(c.diagram.environment(R"("Dimensionality": ")" + dimensions + '"'));
      EXPECT_NEAR(table.last("Swing.Angle"), 0, 1e-10);
      EXPECT_NEAR(table.last(c.column), kGravity / 2, 1e-9);
    }
  }
}

TEST(Drivers, AWheelHeldToRollingFeelsTheGripOfItsConstantVelocityConstraint) {
  // The grip ties the axle's speed along x to -0.5 times its spin, as for a wheel of radius 0.5. Pulled by 6 N, the
  // 2 kg wheel with 0.25 kg m^2 about its axle speeds up at 2 m/s^2: the grip holds it back by 2 N and -1 N m.
  Diagram d = Diagram()
                  .body("Wheel", 2, diagonal(0.1, 0.1, 0.25), {0, 0, 0})
                  .joint("Axle", kGround, "Wheel", {0, 0, 0}, {prismatic("P1", kX), revolute("R1", kZ)})
                  .edge("Grip", "ConstantVelocity", kGround, "Wheel", {0, 0, 0}, {0, 0, 0},
                        R"("Coef_Omega_Follower": [0, 0, 0.5], "Coef_V_Follower": [1, 0, 0])")
                  .actuate("Pull", "Axle", "P1", "force", {"6"})
                  .attach("Load", "ConstraintSensor", "Grip",
                          R"("ReactionMoment": true, "ReactionForce": true, "SensedSide": "Follower")");
  for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
    const Table table = simulate(d.environment(R"("Dimensionality": ")" + dimensions + '"'));
    EXPECT_NEAR(table.last("Load.ReactionForce[0]"), -2, 1e-9) << dimensions;
    EXPECT_NEAR(table.last("Load.ReactionMoment[2]"), -1, 1e-9) << dimensions;
  }
}

// A grip whose only row ties velocities, at a point away from the axle, so that the row turns with the disc. The
// position solver has nothing to solve, but the velocities must still be projected at the step's new pose.
TEST(Drivers, AVelocityRowIsProjectedAtThePoseThatTheStepReached) {
  Diagram d =
      Diagram()
          .body("Disc", 1, diagonal(0.1, 0.1, 0.2), {0, 0, 0})
          .joint("Plane", kGround, "Disc", {0, 0, 0}, {prismatic("P1", kX), prismatic("P2", kY), revolute("R1", kZ)})
          .edge("Grip", "ConstantVelocity", kGround, "Disc", {0, 0, 0}, {0.3, 0.1, 0},
                R"("Coef_Omega_Follower": [0, 0, 0.4], "Coef_V_Follower": [1, 0.5, 0])")
          .start("Start", "Plane", "R1", 0, 3)
          .actuate("Push", "Plane", "R1", "force", {"0.5 * sin(3 * t)"})
          .senseBody("Rim", "Disc", {0.3, 0.1, 0}, {"CoordPosition", "ArcVelocity"});
  for (const std::string solver : {"Tolerancing", "Machine precision"}) {
    d.environment(R"("ConstraintSolverType": ")" + solver + '"');
    const Table exact =
        simulate(d.solver(R"("method": "dopri5", "stop": 2, "output_step": 0.1, "rel_tol": 1e-12, "abs_tol": 1e-12)"));
    const auto error = [&](double step) {
      return largestDifference(
          simulate(d.solver(R"("method": "rk4", "step": )" + json(step) + R"(, "stop": 2, "output_step": 0.1)")),
          exact);
    };
    // The fixed-step method keeps its fourth order (a ratio of about 15 here); projecting at a stale pose would leave
    // it nearer third (about 7).
    EXPECT_GT(error(0.01) / error(0.005), 12) << solver;
  }
}

TEST(Drivers, ThatAskForTheImpossibleAreNamed) {
  const std::pair<Diagram, const char*> cases[] = {
      {tied("AngleDriver", {0, 0, 0}, R"("RightAxis": [-1, 0, 0])"),
       "The two body axes in this angle driver are aligned"},
      {driven(tied("AngleDriver", {0, 0, 0}), "[-1.5707963267948966, 0, 0]"),
       "The two axes in this angle driver are aligned"},
      {driven(tied("DistanceDriver", {1, 2, 0}), "[-2.1, 0, 0]"), "Distance between two CS origins cannot be negative"},
      {driven(tied("DistanceDriver", {1, 2, 0}), "[5, 0, 0]"), "cannot be reached from the drawn configuration"},
      {driven(tied("AngleDriver", {0, 0, 0}), "[0, 0, 0]")
           .edge("Stay", "DistanceDriver", kGround, "Rod", {1, 2, 0}, {1, 0, 0}),
       "Motion is overdetermined by redundant driver(s)"}};
  for (const auto& [diagram, message] : cases)
    EXPECT_THAT(runFailure(diagram), AllOf(HasSubstr(message), HasSubstr("m/Tie")));
}

}  // namespace
}  // namespace test
