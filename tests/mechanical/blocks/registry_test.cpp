// What scripts see of the blocks: their classes, their signal tags, and the managers of their states.
#include <numerion/interpreter.h>
#include <numerion/xo.h>

#include <sstream>

#include "host/diagram/library.h"
#include "host/diagram/machine_description.h"
#include "tests/mechanical/blocks/compiled.h"

namespace test {
namespace {

using testing::ElementsAre;

// Sends one command to the model's back door and moves the first list of outputs to the caller.
// `text` keeps the command alive during the call, which receives only a raw pointer.
std::vector<NyPtr> backDoor(host::Model& model, const char* command, int outputCount) {
  const NyPtr text = nyCreateString(command);
  return std::move(model.backDoor({{text.get()}}, outputCount).front());
}

std::string textOf(const XORef& object, const char* property) { return nyArrayToString(object->get(property).get()); }

// The array is held in `value` while its numbers are copied: the view from nyGetDoubles does not
// own them, and both ends of the range must come from the same array.
std::vector<double> numbersOf(const XORef& object, const char* property) {
  const NyPtr value = object->get(property);
  return {nyGetDoubles(value.get()).begin(), nyGetDoubles(value.get()).end()};
}

TEST(ClassRegistry, HoldsExactlyTheClassesOfTheLibrary) {
  // Two outputs are requested because the names are in the second one.
  const std::vector<NyPtr> outputs = backDoor(*pendulum().load(), "getblocks", 2);
  Texts registered;
  for (std::size_t i = 0; i < nyGetNumberOfElements(outputs[1].get()); ++i) {
    registered.push_back(nyArrayToString(nyGetCell(outputs[1].get(), i)));
  }
  Texts offered;
  for (const host::BlockClass& blockClass : host::blockLibrary()) {
    offered.emplace_back(blockClass.name);
  }
  // Compares in both directions: a class that is missing, unknown to the library or registered
  // twice fails, while the order is free.
  EXPECT_THAT(registered, testing::UnorderedElementsAreArray(offered));
}

TEST(TagManager, HashesThePathForwardsAndBackwards) {
  const Compiled machine(pendulum());
  std::ostringstream expected;
  // The tag is the fixed prefix followed by two hashes in hex without padding, first of the path
  // and then of the path read backwards.
  expected << "torvane_tag" << std::hex << hq_hash_string(0, "m/Swing") << hq_hash_string(0, "gniwS/m");

  const NyPtr name = nyCreateString("TorvaneTagManager");
  const NyPtr block = nyCreateDoubleScalar(machine.model().block("Swing").handle());
  EXPECT_EQ(nyArrayToString(inEvaluate("feature", {name.get(), block.get()}).get()), expected.str());
  // A surplus argument gives an empty result, whereas a path in place of a handle, as in the next
  // line, throws.
  EXPECT_TRUE(nyIsEmpty(inEvaluate("feature", {name.get(), block.get(), block.get()}).get()));
  EXPECT_THROW(inEvaluate("feature", {name.get(), nyCreateString("m/Nothing").get()}), NumerionError);
}

TEST(StateManagers, NameAsManyStatesAsTheEngineHas) {
  const Diagram diagram =
      Diagram().body("Ball", 1, kBallInertia, {1, 0, 0}).edge("Link", "MasslessSS", kGround, "Ball", {}, {1, 0, 0});
  const Compiled machine(diagram);
  const int engineStates = machine.mechanism().data->numBlock1States;

  const Texts names = host::stateNames(machine.model()).front().names;
  // The number of names must equal the engine's own count of states. The test stops here if it
  // does not, since the lines below take the first three names and the last.
  ASSERT_EQ(std::ssize(names), engineStates);
  EXPECT_THAT(Texts(names.begin(), names.begin() + 3),
              ElementsAre("m/Link:S1_1:Position", "m/Link:S1_2:Position", "m/Link:S2:Quaternion:1"));
  EXPECT_EQ(names.back(), "m/Link:S2:Quaternion_dot:4");
}

TEST(StateManagers, ReadAndWriteTheirPartOfTheStateVector) {
  const auto model = looped("PointCurve")
                         .actuate("Feed", "Mount", "P1", "motion", {"0", "0", "0"})
                         .start("Start", "Mount", "P3", 0, 1)
                         .load();
  // Both `outputs` and `vector` hold on to the state vector; the end of the test has to let go of
  // both.
  std::vector<NyPtr> outputs = backDoor(*model, "getstatemgr", 1);
  XORef vector = nyGetObjects(outputs[0].get()).front();
  const NyPtr blockStates = vector->get("BlockStates");
  // The span and the three references below point into `blockStates`, which therefore has to stay
  // alive until the end of the test.
  const std::span<const XORef> managers = nyGetObjects(blockStates.get());
  ASSERT_EQ(managers.size(), 4);
  const XORef& slide = managers[1];
  const XORef& ball = managers[2];
  const XORef& curve = managers[3];

  // Scripts find them under their class names in the package "MECH".
  EXPECT_EQ(vector->getClass().name(), "StateVectorMgr");
  EXPECT_EQ(slide->getClass().name(), "RPJointStateMgr");
  EXPECT_EQ(ball->getClass().name(), "SJointStateMgr");
  const XOClass* base = XOApplication::get("MECH").findClass("BlockStateMgr");
  ASSERT_NE(base, nullptr);
  for (const XORef& manager : managers) EXPECT_TRUE(manager->getClass().isA(*base));
  EXPECT_EQ(textOf(slide, "BlockName"), "m/Mount");
  EXPECT_EQ(textOf(slide, "Primitive"), "P3");
  EXPECT_EQ(textOf(slide, "VelocityUnits"), "m/s");
  // "Start" sets an initial condition on P3 and none on the ball, hence "on" here and "off" for
  // the ball.
  EXPECT_EQ(textOf(slide, "FixedAtT_0"), "on");
  EXPECT_EQ(textOf(ball, "FixedAtT_0"), "off");

  const std::vector<double> four{1, 2, 3, 4};
  slide->set("Position", nyCreateDoubleScalar(5).get());
  curve->set("Predictor", nyCreateDoubleScalar(6).get());
  ball->set("Quaternion_Dot", nyCreateDoubleMatrix(1, 4, four.data()).get());
  EXPECT_THAT(
      [&] { slide->set("Velocity", nyCreateDoubleMatrix(1, 2).get()); },
      testing::ThrowsMessage<GenericException>("Value for state 'Velocity' requires a double array of length 1"));
  // Positions come first: 0, the slide's 5, the ball's four and the curve's predictor 6. The rates
  // follow: 0, the slide's 0 and the ball's 1 to 4. The predictor has no rate, so there are 7 + 6
  // = 13 numbers.
  EXPECT_THAT(numbersOf(vector, "X"), ElementsAre(0, 5, 0, 0, 0, 0, 6, 0, 0, 1, 2, 3, 4));
  EXPECT_EQ(numbersOf(ball, "Quaternion_Dot"), four);

  // A script may hold on to a block's object for longer than the vector lives.
  vector.reset();
  outputs.clear();
  // The block's object is still held by `blockStates`, but the vector with the numbers is gone, so
  // the object answers with an empty array.
  EXPECT_THAT(numbersOf(slide, "Position"), testing::IsEmpty());
}

}  // namespace
}  // namespace test
