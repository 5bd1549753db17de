// A recompile keeps a machine exactly when a fresh compile would give the same.
#include <gmock/gmock.h>

#include <numerion/xo.h>

#include "tests/support/probes.h"

namespace test {
namespace {

using host::Model;
using testing::ElementsAre;
using testing::HasSubstr;

/// A pendulum in a tilted plane, with a bar and a dangling joint, whose objects do not survive the compile.
Diagram rig() {
  // Gravity is perpendicular to the hinge axis (0, 3, 4), as -8 * 3 + 6 * 4 = 0, so the swing
  // feels its full strength of 10.
  Diagram d = Diagram().environment(R"("Gravity": [0, -8, 6])").solver(R"("stop": 0.3)");
  d.body("Rod", 1, diagonal(0.1, 0.1, 0.1), {0.5, 0, 0})
      .joint("Hinge", kGround, "Rod", {}, {revolute("R1", {0, 3, 4})});
  d.block("Bar", "BranchingBar").connect("Hinge", "Bar.L").senseJoint("Swing", "Bar.R", "R1", {"Angle"});
  d.block("Loose", "Joint").connect(d.port("Rod", kX), "Loose.B");
  return d.senseBody("Tip", "Rod", kX, {"CoordPosition"});
}

std::function<void(Model&)> setting(const char* block, const char* name, const char* json) {
  return [=](Model& model) { model.setParameter(block, name, json); };
}

// The joint and its neighbours stay the same; only the sides change, so that the ground is now on
// the follower's side.
void swapHingeEnds(Model& model) {
  model.disconnect("Ground1", "Hinge.B");
  model.disconnect("Hinge.F", "Rod.CS1");
  model.connect("Ground1", "Hinge.F");
  model.connect("Hinge.B", "Rod.CS1");
}

// Name, class, settings and connection all match the removed block, so only the identity of the
// block differs.
void recreateSensor(Model& model) {
  model.removeBlock("Tip");
  model.addBlock("Tip", R"({"ClassName": "BodySensor", "CoordPosition": true})");
  model.connect("Rod.CS3", "Tip");
}

TEST(Reuse, ARunAfterAnEditEqualsThatOfAFreshCompile) {
  const struct {
    const char* edit;
    std::function<void(Model&)> apply;
    // A new mass or axis is a value that the kept machine can take over. The edits marked false
    // force a fresh compile, even where a setting is merely a number, as with gravity.
    bool keepsMachine;
  } cases[] = {
      {"none", [](Model&) {}, true},
      {"mass", setting("Rod", "Mass", "3"), true},
      {"an axis out of the plane", setting("Hinge", "PrimitiveProps", R"([{"Name": "R1", "Type": "revolute",
          "ReferenceFrame": "World", "Axis": [1, 1, 4]}])"),
       true},
      {"a unit", setting("Rod", "MassUnits", R"("g")"), false},
      {"gravity", setting("Machine", "Gravity", "[0, -4, 3]"), false},
      {"a model switch", [](Model& model) { model.setSwitch("ShowCutJoints", true); }, false},
      {"the model's name", [](Model& model) { model.rename("other"); }, false},
      {"base and follower", swapHingeEnds, false},
      {"a block replaced by its like", recreateSensor, false},
  };
  const Console console;
  for (const auto& [edit, apply, keepsMachine] : cases) {
    SCOPED_TRACE(edit);
    const auto model = rig().load();
    simulate(*model);
    apply(*model);
    const Table again = simulate(*model);
    // Has to be read before the machines are cleared, since the next run replaces the flags.
    EXPECT_THAT(reused(*model), ElementsAre(keepsMachine));

    model->clearMachines();
    // The reference comes from the same edited model compiled from nothing, and the two runs must
    // agree to the last bit.
    EXPECT_EQ(largestDifference(again, simulate(*model)), 0);
    EXPECT_THAT(reused(*model), ElementsAre(false));
  }
}

TEST(Reuse, FollowsTheSettingsSavedInTheModel) {
  const Console console;
  // Without its environment block the pendulum takes its settings from the model itself, where no
  // block's parameters would show a change.
  const auto model = pendulum().remove("Machine").load();
  model->update();
  model->update();
  EXPECT_THAT(reused(*model), ElementsAre(true));

  model->machineEnvironment()->set("AnalysisType", toArray("Trimming").get());
  model->update();
  EXPECT_THAT(reused(*model), ElementsAre(false));
  EXPECT_EQ(mechanismOf(*model).data->mode, ANALYSIS_TRIMMING);
}

TEST(Reuse, TellsLoneBlocksApart) {
  const auto model = pendulum().block("A", "Body").block("B", "Body").block("C", "Body").load();
  model->update();
  model->removeBlock("A");
  model->setParameter("C", "Mass", "7");
  model->update();
  // The lone bodies A and B compare equal, so only A's machine was kept for reuse: B gets a machine of its own again
  // rather than the one that stood for A.
  EXPECT_THAT(reused(*model), ElementsAre(true, false, false));

  // The path of a block serves as well as the model's name, and the command is accepted in
  // capitals too.
  const NyPtr data = feature("TorvaneChecksum", "COMPILEDATA", "m/Rod");
  EXPECT_EQ(nyGetScalar(nyGetField(data.get(), 1, "RepresentitiveBlock")), model->block("B").handle());
}

TEST(Reuse, SettlesOnceTheStateManagersIdIsWritten) {
  const auto model = pendulum().load();
  model->update();
  // Asking for the manager changes what is saved in the model, which costs one fresh compile. The
  // update after that finds nothing new.
  const NyPtr manager = feature("DaxelUpdate", "m", "getstatemgr");
  model->update();
  EXPECT_THAT(reused(*model), ElementsAre(false));
  model->update();
  EXPECT_THAT(reused(*model), ElementsAre(true));
}

TEST(Reuse, ABadTunedValueNamesItsBlockAndEndsTheReuse) {
  const auto model = pendulum().load();
  const auto setAxis = [&](const Vec& axis) {
    const std::string member = primitives({revolute("R1", axis)});
    // The helper returns a named member, while the parameter takes only its value, which starts at
    // the first bracket.
    model->setParameter("Hinge", "PrimitiveProps", member.substr(member.find('[')));
  };
  model->update();
  // An axis of zero length has no direction. It arrives as a mere change of value, so the error
  // must still name the block that holds it.
  setAxis({0, 0, 0});
  EXPECT_THAT(failureOf([&] { model->update(); }), HasSubstr("m/Hinge"));
  // The failure withdraws the machine's id, leaving nothing to reuse.
  EXPECT_EQ(parameter(*model, "Ground1", "MachineId"), "[0 0]");

  setAxis(kZ);
  model->update();
  // The settings equal those of the first, good compile, yet the machine is built anew because the
  // failed update ended its life.
  EXPECT_THAT(reused(*model), ElementsAre(false));
}

}  // namespace
}  // namespace test
