// The poses that the viewer is sent during a run.
#include <gmock/gmock.h>

#include <numerion/xo.h>

#include "host/simulation/simulation.h"
#include "tests/support/probes.h"

namespace test {
namespace {

using host::Json;

constexpr char kThreeSteps[] = R"("method": "rk4", "step": 0.1, "stop": 0.3)";

/// A body on a hinge, with a sensor "<name>At" at its centre of gravity.
Diagram& addLink(Diagram& d, const std::string& name, const std::string& parent, const Vec& hinge, const Vec& axis) {
  // The centre of gravity lies 0.5 in x and 0.1 in y away from the hinge, so a turn about z moves
  // the body as well as rotating it.
  d.body(name, 1, diagonal(0.1, 0.2, 0.3), {hinge[0] + 0.5, hinge[1] + 0.1, hinge[2]});
  d.joint(name + "Hinge", parent, name, hinge, {revolute("R1", axis)});
  return d.attach(name + "At", "BodySensor", name + ".CG", R"("CoordPosition": true, "Pose": true)");
}

/// A forked tree and, as a second machine, a pendulum.
Diagram forkAndPendulum(const Vec& axis, const Vec& otherAxis) {
  Diagram d;
  addLink(d, "Trunk", kGround, {}, axis);
  addLink(d, "Left", "Trunk", kX, otherAxis);
  addLink(d, "Right", "Trunk", {1, 1, 0}, axis);
  addLink(d, "Twig", "Left", {2, 0, 0}, axis);
  return addLink(d, "Apart", kGround, {0, 0, 5}, axis).attach("Other", "Environment", "Ground2");
}

TEST(Animation, ShowsEachBodyWhereItsSensorIs) {
  // Parallel hinge axes keep the motion in one plane. The second case breaks this with an axis of
  // (1, 1, 1), and the third tilts the plane away from the coordinate axes.
  const std::pair<const char*, Diagram> cases[] = {
      {"planar", forkAndPendulum(kZ, kZ)},
      {"spatial", forkAndPendulum(kZ, {1, 1, 1}).environment(R"("Dimensionality": "3D Only")")},
      {"in a tilted plane", forkAndPendulum({0, 3, 4}, {0, 3, 4})},
  };
  for (auto [kind, diagram] : cases) {
    SCOPED_TRACE(kind);
    const auto model = diagram.solver(kThreeSteps).settings(R"("VisDuringSimulation": true)").load();
    const Transcript viewer(*model);
    const Table table = simulate(*model);
    const std::vector<Json> frames = viewer.linesOf("animation");
    // A run sends one frame per row of the table, so frames and rows can be compared by index.
    ASSERT_EQ(frames.size(), table.size());

    for (size_t row = 0; row < table.size(); ++row) {
      ASSERT_EQ(frames[row]["Bodies"].size(), 5);
      for (const Json& body : frames[row]["Bodies"]) {
        // The name m/Twig becomes "TwigAt.", the sensor that addLink attached to that body.
        const std::string sensor = body["Name"].get<std::string>().substr(2) + "At.";
        for (const auto& [property, output] : {std::pair("Pos", "CoordPosition"), std::pair("Rot", "Pose")}) {
          for (size_t i = 0; i < body[property].size(); ++i) {
            const std::string column = sensor + output + "[" + std::to_string(i) + "]";
            EXPECT_NEAR(body[property][i].get<double>(), table.at(column, row), 1e-12) << column << " in row " << row;
          }
        }
      }
    }
  }
}

TEST(Animation, MovesAtMost64MachinesAndPausesOnceForAll) {
  const Console console;
  Diagram d = Diagram().solver(kThreeSteps).settings(R"("VisDuringSimulation": true)").block("Lone", "Body");
  // Each rod hangs from the ground on its own and so forms a machine, which makes 65, one over the
  // limit.
  for (int i = 0; i < 65; ++i) {
    addLink(d, "Rod" + std::to_string(i), kGround, {}, kZ);
  }
  const auto model = d.load();
  const Transcript viewer(*model);
  host::Simulation run(*model);
  run.advance();
  run.pause();
  // The blocks of all machines are still added, 65 rods and the lone body; the limit concerns
  // their motion.
  EXPECT_EQ(viewer.linesOf("addblock").size(), 66);
  EXPECT_EQ(viewer.linesOf("pausesimulation").size(), 1);

  const std::vector<Json> frames = viewer.linesOf("animation");
  ASSERT_EQ(frames.size(), 2);
  Texts atRest;
  for (const Json& body : frames.back()["Bodies"]) {
    // A first rotation element of exactly 1 marks a body that has not turned. After one step that
    // leaves the body without a joint and Rod64, the 65th rod.
    if (body["Rot"][0] == 1) {
      atRest.push_back(body["Name"]);
    }
  }
  EXPECT_THAT(atRest, testing::UnorderedElementsAre("m/Lone", "m/Rod64"));
}

TEST(Animation, APoseThatTheViewerKeepsOutlivesTheModel) {
  XORef kept;
  const Spy viewer("mech_vzdraw", [&](const InCall& call) {
    if (call.text(1) == "animation") {
      // This is assigned again on each frame, so the pose kept is that of the last one.
      kept = nyGetObjects(call.input(2))[0];
    }
  });
  // The diagram is a temporary and the test holds no model, so the kept pose must not depend on
  // either when it is read below.
  const Table table = simulate(pendulum().settings(R"("VisDuringSimulation": true)"));
  // The centre of gravity swings at 0.5 from the hinge, so its y is 0.5 * sin(angle).
  EXPECT_NEAR(numbersOf(kept->get("Pos").get())[1], 0.5 * std::sin(table.last("Swing.Angle")), 1e-12);

  // A record that a script makes holds no pose, and reading it is a fault.
  for (const char* property : {"Pos", "Rot"}) {
    SCOPED_TRACE(property);
    const Console console;
    // The fault shows as console text and not as an exception, so the loop goes on to the second
    // property.
    kept->getClass().createObject()->get(property);
    EXPECT_THAT(console.text, testing::HasSubstr("ptr != NULL"));
  }
}

}  // namespace
}  // namespace test
