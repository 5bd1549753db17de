// The commands that a model's viewer is sent, and when.
#include <gmock/gmock.h>

#include <numerion/xo.h>

#include "host/simulation/simulation.h"
#include "tests/support/probes.h"

namespace test {
namespace {

using testing::HasSubstr;

/// A pendulum whose run makes two frames.
std::unique_ptr<host::Model> shortRun(bool onUpdate, bool duringRun, const std::string& name = "m") {
  // With a step of 0.1 and a stop at 0.1, the frames fall at 0 and 0.1.
  auto model = pendulum(name).solver(R"("method": "rk4", "step": 0.1, "stop": 0.1)").load();
  model->setSwitch("VisOnUpdateDiagram", onUpdate);
  model->setSwitch("VisDuringSimulation", duringRun);
  return model;
}

// These are the expected transcripts, with the commands in sending order and one space between
// them. The longer ones build on the shorter: kStart ends with the first frame, and kRun adds the
// second frame and the stop.
const std::string kOpen = "openwindow config";
const std::string kShow = "deleteall addblock";
const std::string kStart = kShow + " animationsetup animation";
const std::string kRun = kStart + " animation stopsimulation";
const std::string kClose = "deleteall closewindow";

TEST(ViewerProtocol, FollowsTheModelsSwitches) {
  // Either switch makes an update open the window, but the blocks are sent then only if
  // VisOnUpdateDiagram is on; otherwise they wait for the run. With both off not even a close is
  // sent, as there is no window.
  const struct {
    bool onUpdate;
    bool duringRun;
    std::string update, run, close;
  } cases[] = {
      {false, false, "", "", ""},
      {true, false, kOpen + " " + kShow, "", kClose},
      {false, true, kOpen, kRun, kClose},
      {true, true, kOpen + " " + kShow, kRun, kClose},
  };
  for (const auto& [onUpdate, duringRun, update, run, close] : cases) {
    SCOPED_TRACE(testing::Message() << onUpdate << duringRun);
    const auto model = shortRun(onUpdate, duringRun);
    Transcript viewer(*model);
    model->update();
    // Taking the transcript also empties it, so each expectation covers what was sent since the
    // one before.
    EXPECT_EQ(viewer.take(), update);
    for (const std::string mode : {"normal", "external", "accelerator"}) {
      model->simulationMode = mode;
      simulate(*model);
      // An external run sends nothing, and the accelerator run after it sends the full sequence
      // again.
      EXPECT_EQ(viewer.take(), mode == "external" ? "" : run);
    }
    model->close();
    EXPECT_EQ(viewer.take(), close);
  }
}

TEST(ViewerProtocol, LeavesOutAMachineThatIsNotToBeShown) {
  const auto model = shortRun(true, true);
  model->setParameter("Machine", "VisualizeMachine", "false");
  Transcript viewer(*model);
  simulate(*model);
  // The window opens and is cleared, but without a machine to show, neither blocks nor frames
  // follow, though both switches are on.
  EXPECT_EQ(viewer.take(), kOpen + " deleteall");
}

TEST(ViewerProtocol, TheEnvironmentMessageOpensAndClosesTheWindow) {
  const auto model = shortRun(false, false);
  Transcript viewer(*model);
  const auto hasWindow = [&] {
    return !nyIsEmpty(feature("TorvaneGetVisualizationId", model->block("Rod").handle()).get());
  };
  model->updateViewerEnvironment();
  EXPECT_EQ(viewer.take(), "");
  EXPECT_FALSE(hasWindow());

  model->setSwitch("VisOnUpdateDiagram", true);
  model->updateViewerEnvironment();
  EXPECT_EQ(viewer.take(), kOpen);
  EXPECT_TRUE(hasWindow());
  // An empty list, NaN and a huge number get an empty answer and no error, even while a window is
  // open.
  for (const std::vector<double>& noHandle : {std::vector<double>(), std::vector<double>{NAN}, std::vector{1e300}}) {
    EXPECT_TRUE(nyIsEmpty(feature("TorvaneGetVisualizationId", noHandle).get()));
  }

  model->setSwitch("VisOnUpdateDiagram", false);
  model->updateViewerEnvironment();
  EXPECT_EQ(viewer.take(), kClose);
  EXPECT_FALSE(hasWindow());
}

TEST(ViewerProtocol, ScriptsSendByPathOrHandle) {
  const auto model = shortRun(true, false);
  Transcript viewer(*model);
  const auto send = [](const char* className, const NyPtr& target) {
    const XOClass& messageClass = *XOApplication::get("MECH").findClass(className);
    // The method is called on the class, with a new message object as the first argument and the
    // path or handle as the second.
    messageClass.invoke("send", {nyCreateObject(messageClass.createObject()).get(), target.get()});
  };
  send("UpdateEnvironmentMessage", toArray("m/Rod"));
  // A NaN target is passed over silently, while a path that names nothing is an error. Neither
  // reaches the viewer, so the next take holds just the opening.
  send("CloseMessage", toArray(NAN));
  EXPECT_THROW(send("CloseMessage", toArray("nowhere")), GenericException);
  EXPECT_EQ(viewer.take(), kOpen);
  send("CloseMessage", toArray(model->block("Rod").handle()));
  EXPECT_EQ(viewer.take(), kClose);
}

TEST(ViewerProtocol, ARunOutlivesItsViewer) {
  // Closing the viewer stops the animation and then closes the window. An environment message
  // stops the animation too, but leaves the window open while VisDuringSimulation is on.
  const struct {
    std::function<void(host::Model&)> interrupt;
    std::string commands;
  } cases[] = {
      {&host::Model::closeViewer, "stopsimulation " + kClose},
      {&host::Model::updateViewerEnvironment, "stopsimulation"},
  };
  for (const auto& [interrupt, commands] : cases) {
    const auto model = shortRun(false, true);
    Transcript viewer(*model);
    host::Simulation run(*model);
    run.pause();
    run.resume();
    EXPECT_EQ(viewer.take(), kOpen + " " + kStart + " pausesimulation continuesimulation");
    interrupt(*model);
    EXPECT_EQ(viewer.take(), commands);

    // Another model takes the freed slot, and must hear nothing of this run.
    const auto other = shortRun(false, true, "other");
    Transcript otherViewer(*other);
    host::Simulation otherRun(*other);
    // This drops the other run's own opening commands, so anything taken from it later would have
    // come from the first run.
    otherViewer.take();
    run.pause();
    run.resume();
    run.advance();
    run.finish();
    // A later external run of the first model must stay silent as well.
    model->simulationMode = "external";
    simulate(*model);
    EXPECT_EQ(viewer.take(), "");
    EXPECT_EQ(otherViewer.take(), "");
  }
}

TEST(ViewerProtocol, IgnoresACloseFromInsideAnyCommand) {
  const auto model = shortRun(false, true);
  Transcript viewer(*model);
  // A close is asked for during each command. It is ignored while a command is being sent, so the
  // transcript is that of an undisturbed run.
  viewer.onCommand = [&](const std::string&) { model->closeViewer(); };
  const Console console;
  feature("TorvaneVisualizationDiagnostics", 1);
  simulate(*model);
  // The switch names no model, so it is turned off again to keep later tests from tracing.
  feature("TorvaneVisualizationDiagnostics", 0);

  EXPECT_EQ(viewer.take(), kOpen + " " + kRun);
  for (const char* trace : {"Sending message CompileMachineMessage:m/Ground1 to m\n",
                            "Adjusting state of m to MVS_UNCONFIGURED\n", "Sent message StopModelMessage to m\n",
                            "Sending command animation to m\nIgnoring message CloseMessage sent to m\n"}) {
    EXPECT_THAT(console.text, HasSubstr(trace));
  }
}

TEST(ViewerProtocol, DequeueingSendsNothingAndOnlyTracesWhenAsked) {
  const auto model = shortRun(true, false);
  model->update();
  // The transcript starts after the update, so the opening commands are not in it and the last
  // take must be empty.
  Transcript viewer(*model);
  const Console console;
  feature("TorvaneVisualizationDequeue", model->block("Rod").handle());
  EXPECT_EQ(console.text, "");
  feature("TorvaneVisualizationDiagnostics", 1);
  feature("TorvaneVisualizationDequeue", model->block("Rod").handle());
  feature("TorvaneVisualizationDiagnostics", 0);
  EXPECT_EQ(console.text, "Dequeueing edits\n");
  EXPECT_EQ(viewer.take(), "");
}

TEST(ViewerProtocol, AViewerThatFailsAFrameEndsTheRunWithItsOwnMessage) {
  const auto model = shortRun(false, true);
  Transcript viewer(*model);
  viewer.onCommand = [](const std::string& command) { command == "animation" ? nyErrMsgTxt("no frames") : void(); };
  EXPECT_THAT(failureOf([&] { simulate(*model); }), HasSubstr("no frames"));
  // The transcript includes the animation command that failed. The stop still follows, so the
  // viewer is not left in a run.
  EXPECT_EQ(viewer.take(), kOpen + " " + kStart + " stopsimulation");

  // The next run is not disturbed by what the failed one left behind.
  viewer.onCommand = {};
  simulate(*model);
  // The window stayed open after the failure, so this run sends kRun without kOpen.
  EXPECT_EQ(viewer.take(), kRun);
}

TEST(ViewerProtocol, ClosingTakesEveryStepAndRaisesTheFirstError) {
  const auto model = shortRun(false, true);
  Transcript viewer(*model);
  host::Simulation run(*model);
  viewer.take();
  // Each command fails with its own name in the message, which tells whose error is raised: that
  // of stopsimulation, the first step. The commands after it are sent all the same.
  viewer.onCommand = [](const std::string& command) { nyErrMsgTxt("no " + command); };
  EXPECT_THAT([&] { model->closeViewer(); }, testing::ThrowsMessage<std::exception>(HasSubstr("no stopsimulation")));
  EXPECT_EQ(viewer.take(), "stopsimulation " + kClose);

  // A window that will not close is just forgotten.
  viewer.onCommand = [](const std::string& command) { command == "closewindow" ? nyErrMsgTxt("gone") : void(); };
  // This opens the window anew, so the failed close above was taken as done. The close that
  // follows raises nothing, although closewindow fails again.
  model->updateViewerEnvironment();
  model->closeViewer();
  EXPECT_EQ(viewer.take(), kOpen + " " + kClose);
}

}  // namespace
}  // namespace test
