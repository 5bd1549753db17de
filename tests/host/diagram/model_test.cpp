/*
 * Edits, runs and closes models through their own calls and compares what they compute. A test
 * loads the pendulum, takes a table from simulate as its reference, then acts on that same model
 * and runs it again. Tables that should agree must differ by exactly 0, so anything left over from
 * an earlier edit, run or failure shows even if it only moves a result by a rounding error.
 */
#include <gmock/gmock.h>

#include <numerion/interpreter.h>

#include "host/simulation/simulation.h"
#include "tests/support/run.h"

namespace {

using namespace test;
using testing::HasSubstr;

TEST(Model, AnEditedModelRunsLikeOneWrittenThatWay) {
  const Table expected =
      simulate(pendulum("other").set("Rod", R"("Mass": 3)").actuate("Motor", "Hinge", "R1", "force", {"t"}));

  const auto model = pendulum().load();
  simulate(*model);
  model->setParameter("Rod", "Mass", "3");
  model->addBlock("Motor", R"({"ClassName": "JointActuator", "Signal": ["t"]})");
  model->connect("Motor", "Hinge");
  EXPECT_EQ(largestDifference(expected, simulate(*model)), 0);

  // The machine that the domain has kept still refers to the removed ground and the old paths.
  model->removeBlock("Ground1");
  model->addBlock("Ground1", R"({"ClassName": "Ground"})");
  model->connect("Machine", "Ground1");
  model->connect("Ground1", "Hinge.B");
  EXPECT_EQ(largestDifference(expected, simulate(*model)), 0);
  model->rename("renamed");
  EXPECT_EQ(largestDifference(expected, simulate(*model)), 0);

  // The names come in the opposite order to the connect call above, and the line is found all the
  // same. The difference that follows shows that the motor did matter in the comparisons with 0.
  model->disconnect("Hinge", "Motor");
  const Console console;
  EXPECT_GT(largestDifference(expected, simulate(*model)), 0.01);
  EXPECT_THAT(console.text, HasSubstr("renamed/Motor"));
  model->close();
}

TEST(Model, ARefusedEditChangesNothing) {
  const auto model = pendulum().load();
  const Table before = simulate(*model);
  // The new list of frames has no CS1, which the error names, so the edit is refused as a whole.
  EXPECT_THAT(failureOf([&] { model->setParameter("Rod", "WorkingFrames", R"([{"Name": "Other"}])"); }),
              HasSubstr("CS1"));
  EXPECT_THAT(failureOf([&] { model->addBlock("Rod", R"({"ClassName": "Body"})"); }), HasSubstr("already"));
  EXPECT_THAT(failureOf([&] { pendulum().load(); }), HasSubstr("already open"));
  EXPECT_EQ(largestDifference(before, simulate(*model)), 0);
}

TEST(Model, ARunningModelIsLeftAlone) {
  const auto model = pendulum().load();
  host::Simulation run(*model);
  const std::function<void()> requests[] = {[&] { model->update(); }, [&] { model->clearMachines(); },
                                            [&] { model->close(); }, [&] { model->setParameter("Rod", "Mass", "2"); }};
  for (const auto& request : requests) {
    EXPECT_THAT(failureOf(request), HasSubstr("is running"));
  }

  // A paused run refuses to advance until it is resumed. It must be finished before the model is
  // closed, because close is refused while a run is on.
  run.pause();
  EXPECT_THAT(failureOf([&] { run.advance(); }), HasSubstr("paused"));
  run.resume();
  EXPECT_TRUE(run.advance());
  run.finish();

  model->close();
  EXPECT_THAT(failureOf([&] { model->update(); }), HasSubstr("is closed"));
}

TEST(Model, RunsAgainAfterEveryKindOfFailure) {
  const auto model = pendulum().actuate("Motor", "Hinge", "R1", "force", {"0"}).load();
  const Table expected = simulate(*model);
  // The good value must mean the same as the one the model was loaded with, since the run after it
  // is compared with the first table.
  const auto expectRecovery = [&](const char* block, const char* parameter, const char* bad, const char* good) {
    model->setParameter(block, parameter, bad);
    EXPECT_NE(failureOf([&] { simulate(*model); }), "") << parameter;
    model->setParameter(block, parameter, good);
    EXPECT_EQ(largestDifference(expected, simulate(*model)), 0) << parameter;
  };
  const Console console;
  expectRecovery("Rod", "Mass", "[]", "1");  // the compiler
  expectRecovery("Hinge", "PrimitiveProps", "[]",
                 R"([{"Name": "R1", "Type": "revolute", "Axis": [0, 0, 1]}])");  // an assertion
  expectRecovery("Motor", "Signal", R"(["x"])", "[0]");                          // the signals
  // Until t reaches 0.5 this is 1 / 1 - 1 = 0, the same as the good signal; from then on it
  // divides by 0, so the failure comes in the middle of a run.
  expectRecovery("Motor", "Signal", R"(["1 / (t < 0.5) - 1"])", "[0]");          // the run
}

TEST(Model, TheBackDoorIsOpenToScripts) {
  const auto model = pendulum().load();
  const NyPtr handles = inEvaluate(
      "feature", {nyCreateString("DaxelUpdate").get(), nyCreateString("m").get(), nyCreateString("getblocks").get()});
  ASSERT_EQ(nyGetNumberOfElements(handles.get()), model->blocks().size());
  EXPECT_EQ(nyGetScalar(handles.get()), model->block("Machine").handle());
}

}  // namespace
