// What a finished machine tells the engine and the host, and how the engine's errors come back.
#include <gmock/gmock.h>

#include <numbers>

#include "common/records/binding.h"
#include "tests/support/probes.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::MatchesRegex;

// Hands the model to the caller, who keeps it alive while reading the mechanism that the update
// built.
std::unique_ptr<host::Model> compiled(const Diagram& diagram) {
  auto model = diagram.load();
  model->update();
  return model;
}

TEST(Record, CarriesTheSettingsInSI) {
  const auto model = compiled(pendulum("rig")
                                  .settings(R"("WarnOnRedundantConstraints": false)")
                                  .settings(R"("WarnOnSingularInitialAssembly": true)")
                                  .environment(R"("AnalysisType": "Trimming", "ConstraintSolverType": "Tolerancing",
      "LinearAssemblyTolerance": 2, "LinearAssemblyToleranceUnits": "mm",
      "AngularAssemblyTolerance": 3, "AngularAssemblyToleranceUnits": "deg",
      "ConstraintRelTolerance": 4, "ConstraintAbsTolerance": 5, "StatePerturbationType": "Fixed")"));
  const Mechanism& mechanism = mechanismOf(*model);
  const MachineData& data = *mechanism.data;
  EXPECT_EQ(data.mode, ANALYSIS_TRIMMING);
  EXPECT_EQ(data.solve, SOLVER_TOLERANCING);
  // 2 mm become 0.002 m, and 3 degrees become 3 * pi / 180 = pi / 60. The solver's relative and
  // absolute tolerances are passed on as they stand.
  EXPECT_DOUBLE_EQ(data.linearAssemblyTolerance, 0.002);
  EXPECT_DOUBLE_EQ(data.angularAssemblyTolerance, std::numbers::pi / 60);
  EXPECT_EQ(data.rTol, 4);
  EXPECT_EQ(data.aTol, 5);
  EXPECT_TRUE(data.linFixedPerturbation);
  EXPECT_FALSE(mechanism.warningFlags->warnOnRedundantConstraints);
  EXPECT_TRUE(mechanism.warningFlags->warnOnUnstableNumberOfConstraints);
  // The identifier starts with the model's name and ends in hexadecimal digits.
  EXPECT_THAT(mechanism.codeGenID, MatchesRegex("rig_[0-9a-f]+"));
  EXPECT_TRUE(model->block("Ground1").exposesTrimPorts);
}

// Twin runs parallel to Hinge and closes a loop, and its mark makes it the joint to be cut. Its
// sensors then belong to a constraint and not to a branch of the tree, and must still be counted.
// Swing is removed so that the flags depend on Probe alone.
TEST(Record, CountsTheSensorsOfACutJoint) {
  const auto model = compiled(pendulum()
                                  .remove("Swing")
                                  .joint("Twin", kGround, "Rod", kZ, {revolute("R1", kZ)}, R"("CutJoint": true)")
                                  .senseJoint("Probe", "Twin", "R1", {"ArcVelocity", "ArcAcceleration"}));
  const MachineData& data = *mechanismOf(*model).data;
  EXPECT_TRUE(data.haveVelocitySensors);
  EXPECT_TRUE(data.haveAccelerationSensors);
  EXPECT_FALSE(data.haveConstraintForceSensors);
}

TEST(Record, DescribesItsPortsOutermostFirst) {
  const auto model = compiled(pendulum()
                                  .environment(R"("Gravity": [0, -32, 0], "GravityUnits": "ft/s^2")")
                                  .senseBody("Tip", "Rod", kX, {"CoordPosition", "Acceleration"})
                                  .senseJoint("Blind", "Hinge", "R1", {}));
  // The parameter holds one character in front of the number.
  const double modelId = std::stod(parameter(*model, "Ground1", "MachineId").substr(1));
  // Fractions are cut off, not rounded: 0.9 above the id still finds the machine, and 0.7 still
  // means index 0.
  const NyPtr description = feature("TorvaneMachineData", std::vector{modelId + 0.9, 0.7});
  const auto field = [&](const char* name) { return nyGetField(description.get(), 0, name); };
  const auto tagOf = [](const char* path) { return nyArrayToString(feature("TorvaneTagManager", path).get()); };

  EXPECT_THAT(textsOf(field("SensorTags")), ElementsAre(tagOf("m/Tip"), tagOf("m/Swing")));
  // Three widths per sensor: Tip has 3 for its position, 3 for its acceleration and 0, while Swing
  // has 2, 0 and 0. Blind measures nothing and is not listed.
  EXPECT_THAT(numbersOf(field("SensorWidths")), ElementsAre(3, 3, 0, 2, 0, 0));
  // Without actuators the array is empty but keeps its three rows.
  EXPECT_THAT(nyGetDimensions(field("ActuatorWidths")), ElementsAre(3, 0));
  EXPECT_EQ(nyArrayToString(field("GravityTag")), tagOf("m/Machine"));
  // Gravity is handed over in the user's unit, and the factor that turns feet into metres comes
  // separately.
  EXPECT_THAT(numbersOf(field("GravityValue")), ElementsAre(0, -32, 0));
  EXPECT_EQ(nyGetScalar(field("GravityConversion")), 0.3048);

  // A lone id, an index other than 0, a value that is not a number, one too large for any integer
  // type and ids of no machine all give an empty result instead of an error.
  for (const std::vector<double>& pair : std::vector<std::vector<double>>{
           {modelId}, {modelId, 1}, {modelId, -1}, {modelId, NAN}, {1e300, 0}, {0, 0}, {modelId + 1, 0}}) {
    EXPECT_TRUE(nyIsEmpty(feature("TorvaneMachineData", pair).get()));
  }
}

TEST(Record, TheDimensionSwitchOverridesTheEnvironment) {
  const auto model = pendulum().environment(R"("Dimensionality": "2D Only")").load();
  const Console console;
  // Sets the override and recompiles, because the mechanism takes the setting up during an update.
  const auto allowedWith = [&](int value) {
    feature("TorvaneEngineDimension", value);
    model->update();
    return mechanismOf(*model).allowedSimulationDimensions;
  };
  EXPECT_EQ(allowedWith(8), DIMENSION_3D);
  // A value of 6 is passed on unchanged, although it is neither of the two named dimensions.
  EXPECT_EQ(allowedWith(6), 6);
  // 3 is not a valid setting. It is treated as 0, which means no override, so the environment's 2D
  // choice applies. Nothing is printed while the echo is off.
  EXPECT_EQ(allowedWith(3), DIMENSION_2D);
  EXPECT_THAT(console.text, IsEmpty());

  feature("TorvaneEngineDimensionEcho", 1);
  allowedWith(3);
  EXPECT_THAT(console.text, HasSubstr(R"(Invalid setting for feature "TorvaneEngineDimension" (3). Resetting to 0.)"));
  feature("TorvaneEngineDimensionEcho", 0);
  EXPECT_EQ(allowedWith(0), DIMENSION_2D);
}

TEST(Record, AnEngineErrorIsFilledInWithoutBeingAFormat) {
  const auto model = compiled(pendulum());
  Mechanism& mechanism = mechanismOf(*model);
  // Plays the engine's part: fills in the shared record and invokes the callback. Errors still
  // waiting are discarded first, so that the result holds only what this callback reported.
  const auto report = [&](const EngineErrorRecord& record) {
    *mechanism.engineError = record;
    wbTakeErrors();
    mechanism.errorCallback(&mechanism);
    return wbTakeErrors();
  };

  // Each %s takes the next argument and all else is copied literally, so %n stays as text. An
  // inserted "%s" is not expanded again, and the fourth %s finds no argument and becomes empty.
  // Only the arguments that name blocks are listed as blocks.
  const WBError error = report({"%s, 100%n, %s, %s and (%s)", {"m/Rod", "%s", "m/Hinge"}, true}).at(0);
  EXPECT_EQ(error.message, "m/Rod, 100%n, %s, m/Hinge and ()");
  EXPECT_THAT(error.blocks, ElementsAre("m/Rod", "m/Hinge"));
  EXPECT_EQ(report({nullptr, {}, true}).at(0).message, "Torvane Engine Error");
  // The message is cut to 1023 characters. The temporary string lives until the end of the full
  // expression, so its pointer is valid during the callback.
  EXPECT_EQ(report({"%s", {std::string(2000, 'x').c_str()}, true}).at(0).message.size(), 1023);
  // With the flag false the text in the record is a leftover and no error is raised.
  EXPECT_THAT(report({"stale", {}, false}), IsEmpty());
}

}  // namespace
}  // namespace test
