// The state vector as scripts hold it.
#include <gmock/gmock.h>

#include <numerion/xo.h>

#include "tests/support/probes.h"

namespace test {
namespace {

using testing::ElementsAre;

// The update command returns an array of objects, of which the first is the manager. The returned
// reference keeps it held.
XORef stateManagerOf(const host::Model& model) {
  return nyGetObjects(feature("DaxelUpdate", model.fullName(), "GetStateMgr").get())[0];
}

// Ten states: the ball has a quaternion of four and its four rates, the hinge one position and one
// velocity.
Diagram ballOnRod() {
  return pendulum().body("Bob", 1, diagonal(1, 1, 1), kX).joint("Ball", "Rod", "Bob", kX, {spherical()});
}

// The point-curve constraint adds one predictor between the five positions and the five
// velocities, which makes eleven entries. Ball comes before Hinge, although Hinge is nearer the
// ground.
TEST(StateVectorMgr, ListsPositionsThenPredictorsThenVelocities) {
  const auto model = ballOnRod().edge("Track", "PointCurve", "Bob", kGround, kX, kX).load();
  const XORef manager = stateManagerOf(*model);
  EXPECT_EQ(nyArrayToString(manager->get("MachineName").get()), "m/Ground1");
  EXPECT_THAT(
      textsOf(manager->get("StateNames").get()),
      ElementsAre("m/Ball:S:Quaternion:1", "m/Ball:S:Quaternion:2", "m/Ball:S:Quaternion:3", "m/Ball:S:Quaternion:4",
                  "m/Hinge:R1:Position", "m/Track:Predictor", "m/Ball:S:Quaternion_dot:1", "m/Ball:S:Quaternion_dot:2",
                  "m/Ball:S:Quaternion_dot:3", "m/Ball:S:Quaternion_dot:4", "m/Hinge:R1:Velocity"));

  // The blocks' objects are windows on the same vector.
  const std::vector<double> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  manager->set("X", toArray(values).get());
  // Block states follow the same order, so index 1 is Hinge, whose velocity is the last of the
  // eleven numbers.
  const XORef hinge = nyGetObjects(manager->get("BlockStates").get())[1];
  EXPECT_THAT(numbersOf(hinge->get("Velocity").get()), ElementsAre(11));

  // A vector of the wrong length is refused as a whole, and the values set before remain.
  EXPECT_THAT([&] { manager->set("X", toArray(1).get()); },
              testing::ThrowsMessage<GenericException>("State vector for m/Ground1 must be of length 11"));
  EXPECT_EQ(numbersOf(manager->get("X").get()), values);
}

TEST(StateVectorMgr, FollowsItsMachineThroughRecompilesWhileItIsHeld) {
  const auto model = ballOnRod().load();
  XORef manager = stateManagerOf(*model);
  const std::string id = parameter(*model, "Ground1", "StateVectorMgrId");

  // Without Bob and Ball only the hinge's two states are left. The held manager has to describe
  // the new machine while its id and its identity stay the same.
  model->removeBlock("Bob");
  model->removeBlock("Ball");
  model->update();
  EXPECT_THAT(textsOf(manager->get("StateNames").get()), ElementsAre("m/Hinge:R1:Position", "m/Hinge:R1:Velocity"));
  EXPECT_EQ(parameter(*model, "Ground1", "StateVectorMgrId"), id);
  EXPECT_EQ(stateManagerOf(*model)->object<void>(), manager->object<void>());

  // Once the last reference is gone, a fresh compile does not create a manager by itself, and the
  // id reads -1.
  manager.reset();
  model->clearMachines();
  model->update();
  EXPECT_EQ(parameter(*model, "Ground1", "StateVectorMgrId"), "-1");
}

}  // namespace
}  // namespace test
