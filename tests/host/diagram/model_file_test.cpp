/*
 * Checks which model texts the host refuses, and in what words, and that accepted values reach the
 * plug-in unchanged. Most refusals come from tables of a text and the words that its message must
 * hold, each text passing through host::Model::fromText. Many texts are a sound pendulum with one
 * thing altered, so the refusal can only come from that change. The later tests work on loaded
 * models: they store record texts directly in blocks, read back evaluated parameters, and match
 * the host's block library against the classes that the plug-in registers.
 */
#include <gmock/gmock.h>

#include <set>

#include <numerion/interpreter.h>

#include "tests/support/run.h"

namespace {

using namespace test;
using testing::HasSubstr;

std::string refusalOf(const std::string& text) {
  return failureOf([&] { host::Model::fromText(text, "file.json"); });
}

// A model text and the pieces that its error message must contain, in any order.
struct Refusal {
  std::string text;
  Texts words;
};

// A text that is accepted gives an empty message, which fails the check for the "file.json: "
// prefix, so a row without words would still demand a refusal.
void expectRefusals(const std::vector<Refusal>& refusals) {
  for (const auto& [text, words] : refusals) {
    const std::string message = refusalOf(text);
    EXPECT_THAT(message, testing::StartsWith("file.json: ")) << text;
    for (const std::string& word : words) {
      EXPECT_THAT(message, HasSubstr(word));
    }
  }
}

std::string rodWith(const std::string& members) { return pendulum().set("Rod", members).text(); }

TEST(ModelFile, RefusesAMalformedDocument) {
  expectRefusals({
      {"{\n  \"name\": oops}", {"line 2", "column"}},
      {"{\"name\": \"m\",\n \"blocks\": {\"A\": {\"Mass\": 1e999}}}", {"1e999", "line 2, column 31"}},
      {"[]", {"object"}},
      {std::string(100000, '['), {"nested"}},
      {R"({"blocks": {}})", {"name"}},
      {R"({"name": "2nd", "blocks": {}})", {"2nd", "identifier"}},
      {Diagram(std::string(64, 'm')).text(), {"63"}},
      {R"({"name": "m", "blocks": {}, "conections": []})", {"conections"}},
      {R"({"name": "m", "blocks": {"A": {"ClassName": "Body", "Mass": 1, "Mass": 2}}})",
       {"\"A\"", "repeated key \"Mass\""}},
      {R"({"name": "m", "blocks": {"A": {}}})", {"\"A\"", "ClassName"}},
      {R"({"name": "m", "blocks": {}, "connections": [["A"]]})", {"[\"A\"]"}},
      {pendulum().solver(R"("method": "euler")").text(), {"euler"}},
      {pendulum().solver(R"("method": "rk4")").text(), {"step"}},
      {pendulum().solver(R"("output_step": 0)").text(), {"output_step"}},
      {pendulum().solver(R"("stop": -1)").text(), {"stop"}},
      {pendulum().solver(R"("end": 1)").text(), {"\"end\""}},
      {pendulum().settings(R"("ShowJoints": true)").text(), {"ShowJoints"}},
      {pendulum().settings(R"("ShowCutJoints": 1)").text(), {"ShowCutJoints"}},
  });
}

// Some of these values would clash with the notation used elsewhere: a dot parts a block from its
// port, as in Rod.CG, and a dollar sign parts the fields of a record's text, so a name that holds
// one could not be read back. Messages about a block's parameter also carry the block's path, such
// as m/Rod.
TEST(ModelFile, RefusesWhatADialogDoesNotOffer) {
  expectRefusals({
      {pendulum().block("A.B", "Body").text(), {"A.B"}},
      {rodWith(R"("Signal": [1])"), {"m/Rod", "Signal"}},
      {rodWith(R"("Mass": "2")"), {"m/Rod", "Mass"}},
      {rodWith(R"("Inertia": [[1, 2], [3]])"), {"m/Rod", "Inertia"}},
      {rodWith(R"("InertiaUnits": "kg*mm^2")"), {"m/Rod", "kg*mm^2"}},
      {rodWith(R"("CG": {"Name": "CG"})"), {"m/Rod", "list of objects"}},
      {rodWith(R"("CG": [{"Place": [0, 0, 0]}])"), {"m/Rod", "Place"}},
      {rodWith(R"("CG": [{"PositionReference": "a$b"}])"), {"m/Rod", "a$b"}},
      {rodWith(R"("WorkingFrames": [{"Name": "CS1"}, {"Name": "CS1"}])"), {"m/Rod", "CS1"}},
      {rodWith(R"("CG": [{"Name": "%CG"}])"), {"m/Rod", "\"CG\" must hold one record"}},
      {rodWith(R"("CG": [])"), {"m/Rod", "\"CG\" must hold one record"}},
      {rodWith(R"("CG": [{}, {}])"), {"m/Rod", "\"CG\" must hold one record"}},
      {pendulum().set("Swing", R"("Angle": "on")").text(), {"m/Swing", "Angle"}},
      {pendulum().environment(R"("AnalysisType": "kinematics")").text(), {"m/Machine", "kinematics"}},
      {pendulum().environment(R"("Signal": "t")").text(), {"m/Machine", "Signal"}},
  });
}

// The plug-ins and the scripts write a dialog's text directly, past the model file's checks.
TEST(ModelFile, RecordsWrittenAsTextAreHeldToWhatTheDialogOffers) {
  const auto model = pendulum().load();
  // Kept to show at the end that the refused texts for "CG" left the stored one as it was.
  const std::string centre = model->block("Rod").text("CG");
  // Gives the message with which store() refuses the text, or an empty string if it accepts it.
  const auto refusal = [&](const char* block, const char* parameter, std::string_view text) {
    return failureOf([&] { model->block(block).store(parameter, nyCreateString(text).get()); });
  };
  EXPECT_THAT(refusal("Hinge", "PrimitiveProps", "P1$Base$[1 0 0]$prismatiical"),
              HasSubstr(R"("Type" in "PrimitiveProps" cannot be "prismatiical")"));
  EXPECT_THAT(refusal("Rod", "CG", "Left$CG$[0 0 0]$INERTIAL$INERTIAL$m$[0 0 0]$Euler X-Y-Z$deg$INERTIAL$yes"),
              HasSubstr(R"("ShowPort" in "CG" cannot be "yes")"));
  EXPECT_THAT(refusal("Rod", "CG", "Left$Centre"), HasSubstr(R"("CG" must hold one record, named "CG")"));
  // The length is given because a string_view made from the literal alone would end before the
  // NUL, and the text would arrive without the character under test.
  EXPECT_THAT(refusal("Hinge", "PrimitiveProps", std::string_view("R1#R\0", 5)), HasSubstr("a NUL character"));
  // Fields are parted by $ and records by #. The second record has a field more than the first,
  // and such a surplus is accepted.
  EXPECT_EQ(refusal("Hinge", "PrimitiveProps", "P1$Base$[1 0 0]$prismatic#R1$World$[0 0 1]$revolute$surplus"), "");
  EXPECT_EQ(model->block("Rod").text("CG"), centre);
}

// An end of a connection may name a block that does not exist, a port that the block lacks, or a
// body without saying which of its ports; the last message has to suggest one, Rod.CG. The
// environment cannot be joined to a body's port at all.
TEST(ModelFile, RefusesConnectionsThatCannotBeDrawn) {
  expectRefusals({
      {pendulum().connect("Hinge", "Nobody").text(), {"Nobody"}},
      {pendulum().connect("Hinge.L", "Rod.CG").text(), {"m/Hinge", "\"L\""}},
      {pendulum().connect("Rod", "Swing").text(), {"m/Rod", "Rod.CG"}},
      {pendulum().connect("Machine", "Rod.CG").text(), {"m/Machine", "m/Rod", "env"}},
  });
}

TEST(ModelFile, ValuesReachThePluginAsADialogWouldGiveThem) {
  // 0.30000000000000004 is the shortest decimal for the double 0.1 + 0.2, and -1e-30 is tiny but
  // not zero. Either would change if the values were rounded on their way through text.
  const auto model = Diagram()
                         .block("B", "Body", R"("Inertia": [[1, 2, 3], [4, 5, 6], [7, 8, 0.30000000000000004]],
                                                "WorkingFrames": [{"Name": "Tip", "Position": [0, -1e-30, 2], "ShowPort": true}])")
                         .load();
  host::Block& body = model->block("B");
  // The frame gave only a name, a position and a port switch; the remaining fields are filled with
  // defaults. All numbers stay as text until the parameters are evaluated.
  EXPECT_EQ(body.text("WorkingFrames"),
            "Left$Tip$[0 -1e-30 2]$INERTIAL$INERTIAL$m$[0 0 0]$Euler X-Y-Z$deg$INERTIAL$true");
  EXPECT_EQ(
      nyArrayToString(inEvaluate("propfetch", {nyCreateString("m/B").get(), nyCreateString("TipPos").get()}).get()),
      "[0 -1e-30 2]");

  using Values = std::map<std::string, std::vector<double>>;
  Values values;
  body.evaluateParameters();
  // The visitor has no captures, so that it converts to a plain function pointer, and it reaches
  // the map through the context argument. It copies the numbers out of each array rather than
  // keeping the pointer.
  body.visitParameters(
      [](const char* name, const nyArray* value, void* context) {
        (*static_cast<Values*>(context))[name].assign(nyGetDoubles(value).begin(), nyGetDoubles(value).end());
      },
      &values);
  // Matrices are stored column by column, so the rows [1, 2, 3] and [4, 5, 6] come out as 1, 4, 7,
  // 2, 5, 8 and so on.
  EXPECT_THAT(values["Inertia"], testing::ElementsAre(1, 4, 7, 2, 5, 8, 3, 6, 0.1 + 0.2));
  EXPECT_THAT(values["TipPos"], testing::ElementsAre(0, -1e-30, 2));
  EXPECT_THAT(values["CGRot"], testing::ElementsAre(0, 0, 0));
}

TEST(BlockLibrary, HasTheClassesOfThePluginAndDefaultsThatItAccepts) {
  const auto model = Diagram().load();
  const NyPtr command = nyCreateString("getblocks");
  // Two outputs are asked for, and the second holds the class names as a cell array.
  const auto answers = model->backDoor(std::array<const nyArray*, 1>{command.get()}, 2);
  std::set<std::string> registered;
  for (std::size_t i = 0; i < nyGetNumberOfElements(answers[0][1].get()); ++i) {
    registered.insert(nyArrayToString(nyGetCell(answers[0][1].get(), i)));
  }

  std::set<std::string> offered;
  for (const host::BlockClass& blockClass : host::blockLibrary()) {
    const std::string name(blockClass.name);
    offered.insert(name);
    // Each block is named after its class and gives nothing else, so the update at the end runs on
    // the library's defaults for every class.
    model->addBlock(name, R"({"ClassName": ")" + name + "\"}");
  }
  // Comparing whole sets catches both a class that the library lacks and one that the plug-in does
  // not know.
  EXPECT_EQ(offered, registered);

  // A body actuator with no switch on has nothing to do, which the plug-in refuses.
  model->setParameter("BodyActuatorForceTorque", "Force", "true");
  model->setParameter("BodyActuatorMassInertia", "Mass", "true");
  // An empty message means that the plug-in accepted one block of each class, with just the two
  // actuators altered.
  EXPECT_EQ(failureOf([&] { model->update(); }), "");
}

}  // namespace
