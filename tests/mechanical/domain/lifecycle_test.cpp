// The domain's callbacks, switches and back door, also when the host fails under them.
#include <gmock/gmock.h>

#include <list>
#include <string>
#include <string_view>
#include <utility>

#include <numerion/switches.h>

#include "host/diagram/networks.h"
#include "tests/support/probes.h"

namespace test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

/// The second machine has no environment block.
Diagram twoPendulums() {
  // Bob hangs from a ground of its own and shares no connection with the first pendulum, so the
  // model compiles into two machines.
  return pendulum()
      .solver(R"("stop": 0.1)")
      .body("Bob", 2, diagonal(1, 1, 1), kX)
      .joint("Pin", kGround, "Bob", {}, {revolute("R1", kZ)});
}

TEST(Domain, DeclaresWhichPortsMayBeJoined) {
  const PhysicalDomain& domain = host::mechanicalDomain();
  EXPECT_EQ(domain.name, "Mechanical");
  for (const std::string from : {"workingFrame", "blob", "env"}) {
    for (const std::string to : {"workingFrame", "blob", "env"}) {
      // Environment ports join only each other, while the other two kinds mix freely. Both
      // directions of each pair are tried.
      EXPECT_EQ(domain.allowsJoin(from, to), (from == "env") == (to == "env")) << from << " to " << to;
    }
  }
}

TEST(Domain, RegistersItsSwitchesAndTurnsOnTheHostsProjections) {
  const PhysicalDomain& domain = host::mechanicalDomain();
  EXPECT_EQ(domain.iconLoader, "mech_iconLoad");
  EXPECT_EQ(svIsFeatureEnabled("CGWProjections"), 1);

  const struct {
    const char* name;
    double initial;
  } plain[] = {{"TorvaneEngineDimension", 0},
               {"TorvaneEngineDimensionEcho", 0},
               {"TorvaneModeIteration", 1},
               {"TorvaneEnvironmentWarning", 1}};
  for (const auto& [name, initial] : plain) {
    // These switches simply hold a number, so reading one without arguments returns its initial
    // value.
    EXPECT_THAT(numbersOf(feature(name).get()), ElementsAre(initial)) << name;
  }

  // The others answer through their handlers; an unregistered name would be refused by the host itself.
  const auto refusal = [](const char* name) {
    // A handler called without arguments may answer or refuse in its own words. Both pass, since
    // an answer gives an empty text here; only the host's refusal of an unknown name counts as a
    // failure.
    try {
      feature(name);
    } catch (const NumerionError& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  for (const char* name : {"TorvaneChecksum", "TorvaneMachineData", "TorvaneCompilerExports", "TorvaneExpressionData",
                           "TorvaneVisualizationDiagnostics", "TorvaneGetVisualizationId",
                           "TorvaneVisualizationDequeue", "TorvaneEnvironmentInfo", "TorvaneTagManager"}) {
    EXPECT_THAT(refusal(name), testing::Not(HasSubstr("Unknown feature"))) << name;
  }
  // Confirms the wording that the loop above relies on; without this check the loop could pass for
  // any name.
  EXPECT_THAT(refusal("TorvaneNoSuchSwitch"), HasSubstr("Unknown feature"));
}

TEST(Domain, NumbersModelsAndMachinesAndNotifiesTheHost) {
  const Console console;
  Texts actions;
  const Spy notifications("mech_blkNotify", [&](const InCall& call) { actions.push_back(call.text(0)); });
  auto model = twoPendulums().load();
  model->update();
  simulate(*model);
  // The notifications concern the model as a whole, so its two machines do not double them.
  EXPECT_THAT(actions, ElementsAre("update", "stop", "start", "stop"));

  // The parameter reads like "[5 0]", the model's id and then the machine's index from zero.
  // Skipping the bracket lets the conversion stop at the blank.
  const int id = std::stoi(parameter(*model, "Ground1", "MachineId").substr(1));
  EXPECT_EQ(parameter(*model, "Ground2", "MachineId"), "[" + std::to_string(id) + " 1]");
  // Clearing withdraws the ids from the blocks as well, so no block goes on naming a machine that
  // is gone.
  model->clearMachines();
  EXPECT_EQ(parameter(*model, "Ground2", "MachineId"), "[0 0]");

  // The id of a closed model is not given again.
  model.reset();
  model = pendulum().load();
  model->update();
  EXPECT_EQ(parameter(*model, "Ground1", "MachineId"), "[" + std::to_string(id + 1) + " 0]");
}

TEST(Domain, CountsANetworkWithoutBlocksAsAMachine) {
  const auto model = pendulum().load();
  model->update();

  // The host's own compile, with an empty network ahead of the pendulum's.
  const DomainCallbacks& domain = host::mechanicalDomain().callbacks;
  const char* name = model->fullName().c_str();
  // Only the model is filled in, which makes this a network without any blocks.
  QVMachineData empty{model.get()};
  const auto networks = host::findNetworks(*model);
  ASSERT_EQ(networks.size(), 1);
  // The order matters: begin, then each network, then finish. The queries below run before the
  // compile is ended, while the data of both networks is at hand. An empty list means that the
  // callback reported no error.
  EXPECT_THAT(host::callDomain(domain.beginCompile, name), IsEmpty());
  EXPECT_THAT(host::callDomain(domain.compileMachine, &empty), IsEmpty());
  EXPECT_THAT(host::callDomain(domain.compileMachine, &networks[0]->data), IsEmpty());
  EXPECT_THAT(host::callDomain(domain.finishCompile, name), IsEmpty());

  const NyPtr data = feature("TorvaneChecksum", "compiledata", name);
  ASSERT_EQ(nyGetNumberOfElements(data.get()), 2);
  // With no block to stand for it, the empty network reports -1. It still takes index 0, so the
  // pendulum's machine moves to index 1.
  EXPECT_EQ(nyGetScalar(nyGetField(data.get(), 0, "RepresentitiveBlock")), -1);
  EXPECT_EQ(nyGetScalar(nyGetField(data.get(), 1, "RepresentitiveBlock")), model->block("Ground1").handle());
  EXPECT_THAT(parameter(*model, "Ground1", "MachineId"), testing::EndsWith(" 1]"));
  EXPECT_EQ(nyArrayToString(nyGetField(feature("TorvaneExpressionData", name).get(), 0, "Root")), "");
  EXPECT_THAT(host::callDomain(domain.endCompile, name), IsEmpty());
}

TEST(Domain, GeneratesCodeOnceAfterAFailedCompileToo) {
  const Console console;
  const auto model = pendulum().load();
  model->update();
  // The id and the callback are taken while the compile is good, because the next update fails and
  // the test is about using them afterwards.
  const int id = std::stoi(parameter(*model, "Ground1", "MachineId").substr(1));
  const auto generateCode = mechanismOf(*model).codeGenCallback;

  model->removeBlock("Hinge");
  EXPECT_THAT(failureOf([&] { model->update(); }), HasSubstr("No body blocks found in machine."));
  int setups = 0;
  // Stands in for the setup script and counts its calls; the empty matrix is its whole answer.
  const InScopedFunction setup("mech_cg_setup", [&](const InCall& call) {
    ++setups;
    call.setResult(nyCreateDoubleMatrix(0, 0));
  });
  std::array<char, 1024> error{};
  for (int call = 0; call < 2; ++call) {
    // Zero means success, so both calls must succeed although only the first runs the setup. The
    // error buffer is printed if one does not.
    EXPECT_EQ(generateCode(id, error.data(), error.size()), 0) << error.data();
  }
  EXPECT_EQ(setups, 1);
}

TEST(Domain, WarnsWhenOnlySomeMachinesTrim) {
  const Console console;
  Diagram d = pendulum().environment(R"("AnalysisType": "Trimming")");
  // A single machine that trims is consistent and gives no warning.
  d.load()->update();
  EXPECT_THAT(console.text, IsEmpty());
  // The unconnected sensor forms a second machine without the trimming setting, so now only one of
  // two trims.
  d.block("Lone", "BodySensor").load()->update();
  EXPECT_THAT(console.text, HasSubstr("Some machines in the model have Analysis Type set to Trimming"));
}

TEST(Domain, LocatesEachExpressionInTheParameterVector) {
  // The mass gets a distinctive value so that its expression can be found by its text.
  const auto model = pendulum().set("Rod", R"("Mass": 2.5)").load();
  model->update();
  const NyPtr data = feature("TorvaneExpressionData", "m");
  EXPECT_EQ(nyArrayToString(nyGetField(data.get(), 0, "Root")), "m/Ground1");

  const Texts expressions = textsOf(nyGetField(data.get(), 0, "Expressions"));
  // The indexes form two columns stored one after the other: the start of each expression, then
  // its end. With n expressions, the entry at n + i is the end of expression i.
  const std::vector<double> indexes = numbersOf(nyGetField(data.get(), 0, "Indexes"));
  const size_t mass = std::ranges::find(expressions, "2.5") - expressions.begin();
  // Stops the test if the text was not found, since the next lines would index past the end.
  ASSERT_LT(mass, expressions.size());
  EXPECT_EQ(mechanismOf(*model).runtimeParameters[static_cast<int>(indexes[mass])], 2.5);
  // The end is exclusive, so a scalar spans one element, and the last end equals the length of the
  // whole vector.
  EXPECT_EQ(indexes[mass + expressions.size()], indexes[mass] + 1);
  EXPECT_EQ(indexes.back(), mechanismOf(*model).nruntimeParameters);

  EXPECT_THAT([] { feature("TorvaneExpressionData"); },
              testing::ThrowsMessage<NumerionError>(HasSubstr("wrong number of input arguments.")));
}

TEST(Domain, AnswersAtTheBackDoor) {
  const auto model = pendulum().remove("Swing").load();
  const auto ask = [&](const char* command) {
    // The input array is owned here and must outlive the call, which receives only a raw pointer.
    // Two outputs are requested: handles and class names.
    const NyPtr input = toArray(command);
    return std::move(model->backDoor({{input.get()}}, 2).at(0));
  };
  const auto handle = [&](const char* block) { return model->block(block).handle(); };

  const std::vector<NyPtr> blocks = ask("GetBlocks");
  EXPECT_THAT(numbersOf(blocks[0].get()),
              ElementsAre(handle("Machine"), handle("Rod"), handle("Hinge"), handle("Ground1")));
  EXPECT_THAT(textsOf(blocks[1].get()), testing::AllOf(testing::SizeIs(33), Contains("PointCurve")));
  // The command is matched in exactly this spelling and answers with an empty matrix; the spelling
  // tried below is refused as a bad command.
  EXPECT_THAT(nyGetDimensions(ask("caputure")[0].get()), ElementsAre(0, 0));

  const Console console;
  EXPECT_THAT(errorsOf([&] { ask("capture"); }), testing::SizeIs(1));
  EXPECT_THAT(console.text, HasSubstr("Bad cmd passed to upDate"));
}

TEST(Domain, KeepsABusyModelThatAScriptAsksToRemoveOrClear) {
  const Console console;
  // Drawing during the run is switched on so that the viewer commands in the table occur at all.
  const Diagram diagram = pendulum().settings(R"("VisDuringSimulation": true)");
  // An undisturbed run gives the result that each disturbed run must reproduce exactly.
  const Table expected = simulate(diagram);

  // Each moment at which the model is compiling or running calls back into a script.
  const struct {
    const char* function;
    const char* when;  ///< the notification's action or the viewer's command
  } moments[] = {{"mech_blkNotify", "start"},
                 {"mech_blkNotify", "stop"},
                 {"mech_vzdraw", "addblock"},
                 {"mech_vzdraw", "animation"}};
  for (const auto& [command, refusal] : {std::pair{"remove", "cannot be removed while it is compiling or running"},
                                         std::pair{"clear", "cannot be cleared while it is compiling or running"}}) {
    for (const auto& [function, when] : moments) {
      SCOPED_TRACE(std::string(command) + " at " + function + " " + when);
      const auto model = diagram.load();
      Texts refusals;
      const Spy script(function, [&, when](const InCall& call) {
        // The viewer's command is its second argument, while a notification's action is its first.
        if (call.text(std::string_view(function) == "mech_vzdraw" ? 1 : 0) == when) {
          // The refusal is caught inside the script, as it would otherwise fail the host call and
          // with it the run. An empty entry records a request that was granted, which the check of
          // the first refusal then rejects.
          try {
            feature("TorvaneChecksum", command, model->fullName());
            refusals.emplace_back();
          } catch (const NumerionError& error) {
            refusals.emplace_back(error.what());
          }
        }
      });
      EXPECT_EQ(largestDifference(simulate(*model), expected), 0);
      ASSERT_THAT(refusals, testing::Not(IsEmpty()));
      EXPECT_THAT(refusals.front(), HasSubstr(refusal));

      // The model kept its machine, and lets it go once it is idle.
      EXPECT_THAT(reused(*model), ElementsAre(false));
      feature("TorvaneChecksum", command, model->fullName());
      if (std::string_view(command) == "remove") {
        EXPECT_THAT(reused(*model), IsEmpty());
      }
    }
  }
}

// A compile that fails winds itself up, so the model does not wait for the host to end it before it may go.
TEST(Domain, LetsAModelGoOnceItsCompileHasFailed) {
  const Console console;
  const DomainCallbacks& domain = host::mechanicalDomain().callbacks;
  for (const bool atBegin : {true, false}) {
    SCOPED_TRACE(atBegin ? "begin fails" : "network fails");
    const auto model = pendulum().load();
    model->update();
    const char* name = model->fullName().c_str();
    std::vector<WBError> errors;
    if (atBegin) {
      // The injected failure lasts only for this scope, so the later calls see a working host.
      const Spy environment("mech_model_environment", [](const InCall&) { nyErrMsgTxt("injected"); });
      errors = host::callDomain(domain.beginCompile, name);
    } else {
      model->removeBlock("Hinge");
      // Beginning has to succeed here, so that the one error expected below comes from the
      // network.
      ASSERT_THAT(host::callDomain(domain.beginCompile, name), IsEmpty());
      errors = host::callDomain(domain.compileMachine, &host::findNetworks(*model).at(0)->data);
    }
    EXPECT_THAT(errors, testing::SizeIs(1));
    // The host has not called the end of the compile, and the removal must be granted all the
    // same.
    EXPECT_NO_THROW(feature("TorvaneChecksum", "remove", name));
    EXPECT_THAT(reused(*model), IsEmpty());
  }
}

TEST(Domain, KeepsAFailedModelThatAScriptAsksToRemoveWhileItEnds) {
  const Console console;
  const DomainCallbacks& domain = host::mechanicalDomain().callbacks;
  const auto model = pendulum().load();
  model->update();
  const char* name = model->fullName().c_str();
  model->removeBlock("Hinge");
  ASSERT_THAT(host::callDomain(domain.beginCompile, name), IsEmpty());
  // The compile has now failed but has not been ended, which is the state that this test needs.
  ASSERT_THAT(host::callDomain(domain.compileMachine, &host::findNetworks(*model).at(0)->data), testing::SizeIs(1));

  // The end of the failed compile still tells the blocks that it stops.
  Texts refusals;
  const Spy script("mech_blkNotify", [&](const InCall&) {
    try {
      feature("TorvaneChecksum", "remove", name);
      refusals.emplace_back();
    } catch (const NumerionError& error) {
      refusals.emplace_back(error.what());
    }
  });
  EXPECT_THAT(host::callDomain(domain.endCompile, name), IsEmpty());
  ASSERT_THAT(refusals, testing::Not(IsEmpty()));
  EXPECT_THAT(refusals.front(), HasSubstr("while it is compiling or running"));
  // The same request succeeds once the end has returned, so the refusal was tied to that moment
  // and not to the failure.
  EXPECT_NO_THROW(feature("TorvaneChecksum", "remove", name));
}

TEST(Domain, RecoversFromTheFailureOfAnyHostCall) {
  const Console console;
  const auto model = twoPendulums().settings(R"("VisDuringSimulation": true)").load();
  const Table expected = simulate(*model);

  // Counts down to the call that is to fail: 0 fails the next one and 2 the third. At -1 nothing
  // fails, because the count only moves further below zero.
  int callsLeft = -1;
  // Cleanups handed out and not yet run. A balance of zero after a failure shows that none was
  // dropped or run twice.
  int openCleanups = 0;
  std::string failed;
  // A list constructs each spy in place and does not move it when others are added.
  std::list<Spy> spies;
  for (const char* function :
       {"propfetch", "diagroot", "mech_propstore", "mech_cleanup", "mech_model_environment", "mech_machine_environment",
        "mech_pick_root", "mech_detectNonVirtualBoundaries", "mech_cutAffordance", "mech_blkNotify", "mech_vzdraw"}) {
    // The name is copied because the loop variable changes; the counters are shared by all the
    // spies.
    spies.emplace_back(function, [&, function](const InCall&) {
      if (callsLeft-- == 0) {
        failed = function;
        nyErrMsgTxt("injected");
      }
      // The injected error leaves the function before this line, so a cleanup that failed to be
      // created is not counted as open.
      openCleanups += std::string_view(function) == "mech_cleanup" ? 1 : 0;
    });
  }
  spies.emplace_back("callfun", [&](const InCall&) { --openCleanups; });

  for (const bool fromScratch : {true, false}) {
    // Each round fails one call later than the last. The loop ends with the first run that
    // finishes before its turn comes, when every watched call has failed once.
    for (int call = 0;; ++call) {
      // The first pass compiles and opens everything anew each time, while the second starts from
      // what the previous recovery left behind and so takes the paths of reuse.
      if (fromScratch) {
        model->closeViewer();
        model->clearMachines();
      }
      failed.clear();
      callsLeft = call;
      const std::string failure = failureOf([&] { simulate(*model); });
      callsLeft = -1;
      if (failed.empty()) {
        // Guards against a loop that ends early because the spies were hardly called.
        EXPECT_GT(call, 30);
        break;
      }
      SCOPED_TRACE(failed + " at call " + std::to_string(call));
      // Withdrawing a machine id and finding the viewer's model may fail silently.
      if (failed != "mech_propstore" && failed != "diagroot" && failed != "propfetch") {
        EXPECT_THAT(failure, HasSubstr("injected"));
      }
      EXPECT_EQ(openCleanups, 0);
      // After each failure, an undisturbed run has to work at once and match the reference
      // exactly.
      ASSERT_EQ(failureOf([&] { EXPECT_EQ(largestDifference(simulate(*model), expected), 0); }), "");
    }
  }
}

}  // namespace
}  // namespace test
