// The engine blocks as the host sees them.
#include <gmock/gmock.h>

#include <algorithm>

#include <numerion/interpreter.h>

#include "common/records/binding.h"
#include "host/simulation/engine.h"
#include "tests/support/run.h"

namespace test {
namespace {

using host::Compilation;
using host::MachineBlocks;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

template <class Port>
std::vector<int> widths(const std::vector<Port>& ports) {
  std::vector<int> widths;
  for (const Port& port : ports) widths.push_back(port.width);
  return widths;
}

// Adds a second joint, a motion driver, a sensor and stiction to the pendulum, then compares the
// port widths and sizes of the three blocks with counts worked out for exactly this diagram.
// Adding an element to the diagram means counting again.
TEST(EngineBlock, DeclaresOnlyThePortsThatItsMachineNeeds) {
  Diagram d = pendulum();
  d.body("Tip", 1, diagonal(1, 1, 1), {2, 0, 0})
      .joint("Elbow", "Rod", "Tip", {1, 0, 0}, {revolute("R1", kZ), prismatic("P1", kX)})
      .actuate("Motor", "Elbow", "R1", "motion", {"0", "0", "0"})
      .senseJoint("Effort", "Elbow", "R1", {"Torque"})
      .attach("Rub", "JointStictionActuator", "Elbow", R"("Primitive": "P1")");
  const auto model = d.load();
  Compilation compilation(*model, Compilation::Purpose::kRun);
  host::Engine engine(compilation);
  const MachineBlocks& blocks = *engine.machines()[0];

  const Benchstruct& kinematic = blocks.kinematic.bench;
  EXPECT_THAT(widths(kinematic.inputs), ElementsAre(3, 2, 1, 3));
  EXPECT_THAT(widths(kinematic.outputs), ElementsAre(2, 4, 1));
  EXPECT_TRUE(kinematic.inputs[0].directFeedthrough && !kinematic.inputs[1].directFeedthrough);
  // This comes to 4 * 12 + 6 = 54 entries.
  EXPECT_EQ(kinematic.sizes.jacobianEntries, 4 * (4 + 2 + 3 + 2 + 1) + 2 * 3);
  EXPECT_EQ(kinematic.runtimeParameters.at(0).data, mechanismOf(*model).runtimeParameters);
  EXPECT_THAT(widths(blocks.dynamic.bench.inputs), ElementsAre(2, 4, 1, 3));
  EXPECT_THAT(widths(blocks.dynamic.bench.outputs), ElementsAre(1, 1));
  EXPECT_THAT(widths(blocks.event.bench.inputs), ElementsAre(3, 1));
  EXPECT_EQ(blocks.event.bench.sizes.modes, 1);
  EXPECT_EQ(blocks.event.bench.sizes.zeroCrossings, 4);

  // Terminating drops the engine's state from the mechanism but leaves the block objects in place,
  // which is why they can still be called below.
  engine.terminate();
  EXPECT_FALSE(mechanismOf(*model).engineData);

  // Without engine state there is nothing to step, and nothing to report.
  for (host::EngineBlock* block : engine.machines()[0]->all()) {
    for (const host::EngineBlock::Callback callback :
         {&BlockCallbacks::blkStart, &BlockCallbacks::blkOutputs, &BlockCallbacks::blkUpdate,
          &BlockCallbacks::blkDerivatives, &BlockCallbacks::blkProjection, &BlockCallbacks::blkZeroCrossings,
          &BlockCallbacks::blkJacobian}) {
      EXPECT_NO_THROW(block->call(callback));
    }
  }
}

// Both joints are built wrong in the same way, so only the block name tells their errors apart.
// The calls alternate between the machines to show that one machine's failure does not replace the
// other's.
TEST(EngineBlock, ReportsEachMachinesOwnErrorAgain) {
  Diagram d;
  for (const std::string name : {"First", "Second"}) {
    d.body(name + "Body", 1, diagonal(1, 1, 1), {})
        .edge(name, "Joint", kGround, name + "Body", {}, kX, primitives({revolute("R1", kZ)}));
  }
  const auto model = d.load();
  const Console console;
  Compilation compilation(*model, Compilation::Purpose::kRun);
  MachineBlocks first(compilation, compilation.machines()[0]);
  MachineBlocks second(compilation, compilation.machines()[1]);

  const std::string firstError = failureOf([&] { first.kinematic.size(); });
  EXPECT_THAT(firstError, HasSubstr("block m/First. Coordinate systems attached to this joint"));
  EXPECT_THAT(failureOf([&] { second.kinematic.size(); }), HasSubstr("block m/Second."));
  // The second machine has failed in the meantime, yet the first one's dynamic block must repeat
  // the text that its kinematic block raised.
  EXPECT_EQ(failureOf([&] { first.dynamic.size(); }), firstError);
  EXPECT_EQ(failureOf([&] { first.kinematic.call(&BlockCallbacks::blkOutputs); }), firstError);
}

TEST(EngineBlock, ListsTheMethodsOfACodeBuildAndForgetsTheBuildAfterwards) {
  const auto model = pendulum().load();
  {
    // The inner scope ends the code build, engine first and then compilation, before the same
    // model is compiled again for a plain run.
    Compilation compilation(*model, Compilation::Purpose::kRun);
    compilation.bench.simulationMode = SimulationMode::kCodeGeneration;
    compilation.bench.codeGenKind = CodeGenKind::kProgram;
    host::Engine engine(compilation);
    host::EngineBlock& kinematic = engine.machines()[0]->kinematic;
    // While this object lives, mech_cg_setup is replaced by a function that returns an empty
    // matrix.
    const InScopedFunction noFolder("mech_cg_setup",
                                    [](const InCall& call) { call.setResult(nyCreateDoubleMatrix(0, 0)); });
    kinematic.call(&BlockCallbacks::blkCGW);

    const std::vector<CodeGenSetting>& settings = kinematic.bench.codeGenSettings;
    // The checks below index up to settings[5], so a wrong count has to end the test here.
    ASSERT_EQ(settings.size(), 6);
    EXPECT_EQ(std::get<std::string>(settings[0].value), "DYNAMICS");
    EXPECT_EQ(std::get<int32_t>(settings[4].value), 2);
    const std::string& methods = std::get<CodeGenSetting::TextVector>(settings[5].value).text;
    // The names are one bracketed, comma-separated text, so 512 commas mean 513 entries, counting
    // the leading "NULL".
    EXPECT_EQ(std::ranges::count(methods, ','), 512);
    EXPECT_THAT(methods, ::testing::StartsWith(R"(["NULL", "mech_acceleration_)"));
    EXPECT_THAT(methods, Not(HasSubstr("qvBlock1Jacobian")));
  }

  Compilation compilation(*model, Compilation::Purpose::kRun);
  const host::Engine engine(compilation);
  // The flag sits on the model's mechanism, which outlives the first build. If it stayed set, this
  // ordinary run would still count as generating code.
  EXPECT_FALSE(mechanismOf(*model).generatingCode);
}

}  // namespace
}  // namespace test
