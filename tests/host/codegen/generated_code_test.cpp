// Generated code, built with the example program and the engine alone, against the hosted run of the same model.

#include <gmock/gmock.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <utility>

#include <numerion/interpreter.h>

#include "host/codegen/code_pass.h"
#include "host/diagram/matrix_text.h"
#include "host/simulation/simulation.h"
#include "tests/support/c_compiler.h"
#include "tests/support/console.h"
#include "tests/support/run.h"

namespace test {
namespace {

using testing::HasSubstr;

/// Both sides take the same steps, so they differ by rounding only.
constexpr const char* kSolver = R"("method": "rk4", "step": 0.005, "stop": 0.5, "output_step": 0.05)";
constexpr double kRounding = 1e-9;
constexpr Tensor kInertia = diagonal(0.02, 0.03, 0.04);

// Links the example with the three generated sources, which must already be in the folder, and
// returns the program's path.
std::string buildExample(const TemporaryFolder& folder) {
  return buildWithEngine(folder,
                         {TORVANE_SOURCE_DIR "/examples/generated_code/run_model.c", folder.path("rt_mechanism.c"),
                          folder.path("rt_mechanism_data.c"), folder.path("rt_mechanism_map.c")});
}

// Expects generated code in the folder already. The inputs, such as "Motor[0]=0.3", repeat for the
// program the signal values that the hosted model holds itself.
void expectHostedMotion(const TemporaryFolder& folder, Diagram model, const Texts& inputs = {}) {
  // Stop time, step and steps per output row, which must agree with kSolver: 10 steps of 0.005
  // make its output step of 0.05. If one changes, so must the other, or the tables differ in size
  // or times.
  Texts command = {buildExample(folder), "0.5", "0.005", "10"};
  command.insert(command.end(), inputs.begin(), inputs.end());
  const Table generated = Table::fromCsv(outputOf(command));
  const Table hosted = simulate(model.solver(kSolver));
  ASSERT_EQ(generated.names, hosted.names);
  ASSERT_EQ(generated.size(), hosted.size());
  EXPECT_LT(largestDifference(generated, hosted), kRounding);
}

// The code is generated before kSolver is added to the model, so the program learns the step and
// the stop time from its arguments alone.
void expectSameMotion(const Diagram& model, const Texts& inputs = {}) {
  const TemporaryFolder folder;
  host::generateCode(*model.load(), folder.path());
  expectHostedMotion(folder, model, inputs);
}

/// A four-bar in a plane that is tilted about x, which the engine solves in that plane's axes.
Diagram tiltedFourBar() {
  // Maps a point (x, y) of the plane into space, with y running along the unit vector (0, 0.8,
  // 0.6). That is at right angles to the hinge axis (0, -0.6, 0.8), as -0.48 + 0.48 = 0. For
  // example, at(0.2, 0.4) is (0.2, 0.32, 0.24).
  const auto at = [](double x, double y) { return Vec{x, 0.8 * y, 0.6 * y}; };
  const std::vector<Primitive> hinge = {revolute("R1", {0, -0.6, 0.8})};
  Diagram d;
  // Ground, crank, coupler and rocker form a closed loop. Joint C is marked as the cut one, so A,
  // B and D leave a tree and C becomes the single constraint that the fault test below counts on.
  d.environment(R"("Dimensionality": "2D Only")")
      .body("Crank", 1, kInertia, at(0.1, 0.2))
      .body("Coupler", 2, kInertia, at(0.6, 0.6))
      .body("Rocker", 1.5, kInertia, at(1.1, 0.4))
      .joint("A", kGround, "Crank", at(0, 0), hinge)
      .joint("B", "Crank", "Coupler", at(0.2, 0.4), hinge)
      .joint("C", "Coupler", "Rocker", at(1, 0.8), hinge, R"("CutJoint": true)")
      .joint("D", kGround, "Rocker", at(1.2, 0), hinge)
      .senseJoint("Pin", "C", "R1", {"Angle", "ReactionForce"}, R"("ReactionReferenceFrame": "Local")")
      .senseBody("Tip", "Coupler", at(0.7, 0.9), {"CoordPosition", "Pose", "Acceleration"});
  return d;
}

TEST(GeneratedCode, RunsAPlanarLoopInATiltedPlane) { expectSameMotion(tiltedFourBar()); }

TEST(GeneratedCode, RunsKinematics) {
  Diagram d = tiltedFourBar();
  // A planar four-bar has one freedom, so driving the hinge A alone fixes the motion of every
  // body.
  d.environment(R"("AnalysisType": "Kinematics")").actuate("Motor", "A", "R1", "motion", {"0.3", "1", "2"});
  expectSameMotion(d, {"Motor[0]=0.3", "Motor[1]=1", "Motor[2]=2"});
}

TEST(GeneratedCode, TakesGravityAsASignal) {
  Diagram d = pendulum();
  // The third component is zero in the model and is not passed to the program, so the comparison
  // also needs an input that is not given to count as zero.
  d.environment(R"("GravityAsSignal": true, "GravityUnits": "ft/s^2", "Signal": [2, -10, 0])");
  expectSameMotion(d, {"Machine[0]=2", "Machine[1]=-10"});
}

TEST(GeneratedCode, RunsASpatialMachineWithACurveAGearAndStiction) {
  Diagram d;
  // The gears' centres lie 0.4 apart, the sum of the radii 0.1 and 0.3, so they mesh from outside
  // and the wheel turns at a third of the pinion's speed.
  d.body("Pinion", 1, kInertia, {0, 0, 0})
      .body("Wheel", 3, kInertia, {0.45, 0, 0})
      .joint("Input", kGround, "Pinion", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("Output", kGround, "Wheel", {0.4, 0, 0}, {revolute("R1", kZ)})
      .edge("Mesh", "GearConstraint", "Pinion", "Wheel", {0, 0, 0}, {0.4, 0, 0},
            R"("BaseRadius": 0.1, "FollowerRadius": 0.3)")
      .actuate("Motor", "Input", "R1", "force", {"0.2"})
      .senseJoint("Turn", "Output", "R1", {"Angle"});
  // Three sliders leave the bead free to move in every direction relative to the pinion, so it is
  // the curve that holds it, and the sensor reads the force of that constraint.
  d.body("Bead", 1, kInertia, {0, 1, 0})
      .joint("Free", "Pinion", "Bead", {0, 1, 0}, {prismatic("P1", kX), prismatic("P2", kY), prismatic("P3", kZ)})
      .edge("Wire", "PointCurve", "Bead", kGround, {0, 1, 0}, {0, 1, 0},
            R"("Xbreaks": [-1, 0, 1, 2], "Ybreaks": [1, 0, -0.8, -1], "Zbreaks": [0.3, 0, 0.2, 0.9])")
      .attach("Load", "ConstraintSensor", "Wire", R"("ReactionForce": true)");
  d.body("Brake", 2, kInertia, {0.4, 0, 1})
      .joint("Rail", "Wheel", "Brake", {0.4, 0, 1}, {prismatic("P1", kX)})
      .attach("Friction", "JointStictionActuator", "Rail", R"("Primitive": "P1", "Signal": [1, 0, 0, 99, -99])")
      .senseJoint("Stuck", "Rail", "P1", {"CoordPosition"});
  // The friction signal's elements 1 and 2 are zero in the model and are left out here, as with
  // gravity above.
  expectSameMotion(d, {"Motor=0.2", "Friction[0]=1", "Friction[3]=99", "Friction[4]=-99"});
}

TEST(GeneratedCode, RunsTwoMachinesWithAwkwardNames) {
  Diagram d = pendulum();
  const std::string name = "2 \"arms\" */ ?\?/ %s\\\n";
  // The joint's name is a C keyword, the environment on Ground2 gives the second machine a gravity
  // of its own, and the sensor "Lone" is connected to nothing.
  d.body(name, 2, kInertia, {3, 1, 0.2})
      .joint("switch", kGround, name, {2, 1, 0}, {spherical()})
      .senseBody("Tip", name, {3, 0, 0}, {"Velocity"})
      .attach("Moon", "Environment", "Ground2", R"("Gravity": [0, -5.3, 0], "GravityUnits": "ft/s^2")")
      .block("Lone", "BodySensor");
  expectSameMotion(d);
}

TEST(GeneratedCode, TheExampleWritesTheCsvAsSimulateDoes) {
  const TemporaryFolder folder;
  // The comma and the quotes in the sensor's name force the header to quote and escape its column.
  const Diagram model = pendulum().senseJoint("a,\"b\"", "Hinge", "R1", {"Angle"}).solver(kSolver);
  host::generateCode(*model.load(), folder.path());
  const std::string generated = outputOf({buildExample(folder), "0.5", "0.005", "10"});
  const std::string hosted = runTorvane({"simulate", folder.write("model.json", model.text())}).out;
  const auto header = [](const std::string& csv) { return csv.substr(0, csv.find('\n')); };
  EXPECT_EQ(header(generated), header(hosted));

  // The times alike to the character, each number in its fewest digits.
  std::istringstream lines(generated.substr(generated.find('\n') + 1));
  std::istringstream hostedLines(hosted.substr(hosted.find('\n') + 1));
  // Only the time column is compared with the hosted run. The other columns may differ by
  // rounding, so for them the loop checks just how each number is spelled.
  for (std::string line, hostedLine; std::getline(lines, line) && std::getline(hostedLines, hostedLine);) {
    EXPECT_EQ(line.substr(0, line.find(',')), hostedLine.substr(0, hostedLine.find(',')));
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) {
      EXPECT_EQ(host::formatNumber(std::stod(field)), field);
    }
  }
}

/// What a block may be called and the preprocessor would replace: the object-like macros that generated code sees,
/// in a strict and in a GNU dialect, but for the compiler's own and those of the system headers' reserved names.
std::set<std::string> macrosOfGeneratedCode(const std::vector<std::string>& standards) {
  const TemporaryFolder folder;
  host::generateCode(*pendulum().load(), folder.path());
  const std::string none = folder.write("none.c", "");
  const std::string system =
      folder.write("system.c", "#include <math.h>\n#include <stddef.h>\n#include <stdint.h>\n#include <string.h>\n");
  const std::string generated = folder.write(
      "generated.c", "#include \"rt_model.h\"\n#include \"rt_mechanism_map.h\"\n#include \"rt_mechanism_data.h\"\n");
  std::set<std::string> names;
  // The names of all dialects are joined, because a macro may exist in one only: M_PI comes with a
  // GNU dialect but not with strict C99.
  for (const std::string& standard : standards) {
    // An empty file shows what the compiler defines by itself, and the system headers alone show
    // which reserved names are theirs.
    const std::set<std::string> predefined = objectMacrosOf(folder, none, standard);
    const std::set<std::string> ofSystem = objectMacrosOf(folder, system, standard);
    for (const std::string& name : objectMacrosOf(folder, generated, standard)) {
      // C reserves names that begin with two underscores or with an underscore and a capital. For
      // a name of one character, name[1] is the terminating NUL, which matches neither.
      const bool reserved =
          name[0] == '_' && (name[1] == '_' || std::isupper(static_cast<unsigned char>(name[1])) != 0);
      // A reserved name is dropped only if the system headers define it, so one that the generated
      // headers define would stay in the set. Ordinary system names such as INT32_MAX stay as
      // well, since a block may bear them.
      if (!predefined.contains(name) && !(reserved && ofSystem.contains(name))) {
        names.insert(name);
      }
    }
  }
  return names;
}

TEST(GeneratedCode, CompilesWithBlocksNamedLikeItsMacros) {
  const std::vector<std::string> standards = {"c99", "gnu11"};
  const std::set<std::string> macros = macrosOfGeneratedCode(standards);
  // Guards against a collection that misses macros, with which the compilations below would pass
  // without testing much. The names come from math.h, stdint.h and the generated headers' own
  // include guards.
  ASSERT_THAT(macros, testing::IsSupersetOf({"FP_NAN", "HUGE_VAL", "INT32_MAX", "SIZE_MAX", "math_errhandling", "M_PI",
                                             "rt_prelude_h", "rt_mechanism_data_h"}));

  // A chain of bodies and hinges that bear those names, and three more that share a stem, which numbering extends.
  std::vector<std::string> names(macros.begin(), macros.end());
  // M_SQRT1 is no macro, but math.h in a GNU dialect defines M_SQRT1_2, which a stem numbered with
  // _2 would hit. The leading spaces keep the block names distinct while their stems agree.
  names.insert(names.end(), {"M_SQRT1", " M_SQRT1", "  M_SQRT1"});
  Diagram d;
  std::string previous = kGround;
  // Names are used in pairs: names[0] is a body hung from the ground by the joint names[1],
  // names[2] hangs from names[0] by names[3], and so on. With an odd count the last body has no
  // name left for its joint, which is then called "Last".
  for (std::size_t i = 0; i < names.size(); i += 2) {
    const Vec point = {0.1 * static_cast<double>(i), 0, 0};
    d.body(names[i], 1, kInertia, point)
        .joint(i + 1 < names.size() ? names[i + 1] : "Last", previous, names[i], point, {revolute("R1", kZ)});
    previous = names[i];
  }

  const TemporaryFolder folder;
  host::generateCode(*d.load(), folder.path());
  const std::string all = folder.write(
      "all.c", "#include \"rt_model.h\"\n#include \"rt_mechanism_map.h\"\n#include \"rt_mechanism_data.h\"\n");
  for (const std::string& standard : standards) {
    for (const std::string& source :
         {all, folder.path("rt_mechanism.c"), folder.path("rt_mechanism_map.c"), folder.path("rt_mechanism_data.c")}) {
      EXPECT_NO_THROW(compileOnly(folder, source, standard)) << source << " in " << standard;
    }
  }
}

// Passes only if the other generated files do not depend on the edited values. Anything that
// depends on the mass or the centre of gravity must therefore reach the code through rt_model.h.
TEST(GeneratedCode, MappingOtherParametersGivesTheEditedModel) {
  const TemporaryFolder folder;
  host::generateCode(*tiltedFourBar().load(), folder.path());
  Diagram edited = tiltedFourBar();
  // The new centre is at(0.5, 0.75) in the terms of tiltedFourBar(), since 0.8 * 0.75 = 0.6 and
  // 0.6 * 0.75 = 0.45. It stays in the tilted plane, so the mechanism remains planar.
  edited.set("Coupler", R"("Mass": 5, "CG": [{"Name": "CG", "Position": [0.5, 0.6, 0.45]}])");

  // Of the edited model's files, take only the one with the parameter values.
  host::generateCode(*edited.load(), folder.path("edited"));
  // The rename replaces the rt_model.h that the first generation wrote.
  std::filesystem::rename(folder.path("edited/rt_model.h"), folder.path("rt_model.h"));
  expectHostedMotion(folder, edited);
}

TEST(GeneratedCode, LeavesTheModelFitToRun) {
  const TemporaryFolder folder;
  const auto model = tiltedFourBar().load();
  const Table before = simulate(*model);
  host::generateCode(*model, folder.path());
  // Both runs use the same loaded model and take the same steps, so even a difference in the last
  // bit would mean that generating code had changed it.
  EXPECT_EQ(largestDifference(simulate(*model), before), 0);
}

TEST(GeneratedCode, AFaultInTheGeneratorIsNamedInTheEnginesBuffer) {
  const TemporaryFolder folder;
  const auto model = tiltedFourBar().load();
  const host::Simulation run(*model);
  // The parameter holds the number as matrix text, hence the parsing before it is read as a
  // scalar.
  const NyPtr machineId = host::parseMatrix(nyArrayToString(model->block("Ground1").fetch("MachineID").get()));
  const auto modelId = static_cast<int>(nyGetScalar(machineId.get()));
  Mechanism& mechanism = mechanismOf(*model);
  ASSERT_EQ(mechanism.nconstraints, 1);
  // Answers calls to mech_cg_setup with the temporary folder for as long as this object lives. The
  // path ends in a slash.
  const InScopedFunction setup("mech_cg_setup",
                               [&](const InCall& call) { call.setResult(nyCreateString(folder.path() + "/")); });

  // No kind of constraint has the number 10, so the record cannot be copied.
  const int32_t kind = std::exchange(mechanism.constraint[0]->type, 10);
  const Console console;
  const std::string message = "Daxel Assertion";
  for (const int size : {0, 1, 6, 64}) {
    std::string buffer(64, '#');
    EXPECT_TRUE(mechanism.codeGenCallback(modelId, buffer.data(), size));
    // The text is cut to size - 1 characters and ended by a NUL: size 1 gives the NUL alone, 6
    // gives "Daxel" and a NUL, and 64 the whole message. Size 0 must write nothing and is kept
    // apart, as size - 1 would be negative. The '#' filling shows any write past the end.
    const std::string written = size == 0 ? "" : message.substr(0, size - 1) + '\0';
    EXPECT_EQ(buffer, written + std::string(64 - written.size(), '#')) << size;
  }
  mechanism.constraint[0]->type = kind;
  EXPECT_THAT(console.text, HasSubstr(message));
}

TEST(GeneratedCode, TheCommandFailsOnAnUnwritableFolderAndOnTrimming) {
  const TemporaryFolder folder;
  const std::string plain = folder.write("plain.json", pendulum().text());
  const std::string trimming =
      folder.write("trimming.json", pendulum().environment(R"("AnalysisType": "Trimming")").text());
  // A folder under the name of a generated file makes that one file unwritable, while the output
  // folder itself is fine.
  std::filesystem::create_directories(folder.path("taken/rt_mechanism_data.c"));

  const struct {
    std::string model;
    std::string out;
    const char* error;
  } cases[] = {{plain, "plain.json/code", "plain.json/code"},
               {plain, "taken", "taken/rt_mechanism_data.c"},
               {trimming, "untouched", "Invalid Torvane analysis mode"}};
  for (const auto& [model, out, error] : cases) {
    const Outcome outcome = runTorvane({"codegen", model, "--out", folder.path(out)});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr(error));
  }
  // The trimming model is refused before its output folder is created, so the failed command
  // leaves no empty folder behind.
  EXPECT_FALSE(std::filesystem::exists(folder.path("untouched")));
  // The parent "new" does not exist yet either, so the command has to create both levels.
  EXPECT_EQ(runTorvane({"codegen", plain, "--out", folder.path("new/code")}).status, 0);
}

}  // namespace
}  // namespace test
