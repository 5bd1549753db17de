/*
 * Checks how signals enter and leave a run: the order of the output columns, forces that read
 * sensors, gravity given as a signal, and the refusal of bad expressions. Most tests push a cart
 * of mass 2 along a rail for one second and compare the last row with a closed formula. Failures
 * must name the block they come from, so that a user can find it in the model.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "tests/host/simulation/slider.h"
#include "tests/support/run.h"

namespace {

using namespace test;
using testing::AllOf;
using testing::HasSubstr;

TEST(Signals, ColumnsFollowTheFileWhateverOrderTheMachineKeeps) {
  // A body lists its sensors newest first, and the accelerations come through another engine block than the rest.
  const Table table = simulate(pushedBy("6")
                                   .senseBody("A", "Cart", {0, 1, 0}, {"Pose", "Acceleration", "CoordPosition"})
                                   .senseBody("B", "Cart", {0, 0, 5}, {"CoordPosition"}));
  // Time and the three columns of X come first. A adds 3 for position, 3 for acceleration and 9
  // for pose, whatever order they were asked for in, and B adds 3: 4 + 15 + 3 = 22.
  ASSERT_EQ(table.names.size(), 22U);
  EXPECT_EQ(table.names[4], "A.CoordPosition[0]");
  EXPECT_EQ(table.names[7], "A.Acceleration[0]");
  EXPECT_EQ(table.names[18], "A.Pose[8]");
  // A force of 6 on a mass of 2 gives 3, so after one second the velocity is 3 and the position
  // 1.5.
  EXPECT_THAT(table.rows.back(), testing::Pointwise(testing::DoubleNear(1e-9),
                                                    std::vector<double>{1, 1.5, 3, 3, 1.5, 1, 0, 3, 0,   0, 1,
                                                                        0, 0,   0, 1, 0,   0, 0, 1, 1.5, 0, 5}));
}

TEST(Signals, AForceMayReadAnotherMachineLaterInTheFile) {
  const Console noEnvironmentWarning;
  const Table table = simulate(pushedBy("2 * Lead.CoordPosition")
                                   .body("Leader", 1, diagonal(1, 1, 1), {0, 0, 0})
                                   .joint("Track", kGround, "Leader", {0, 0, 0}, {prismatic("P1", kX)})
                                   .actuate("Drive", "Track", "P1", "motion", {"6 * t", "6", "0"})
                                   .senseJoint("Lead", "Track", "P1", {"CoordPosition"}));
  // The leader is at 6t, so the force is 12t and the acceleration 6t. The position is then t^3,
  // which is 1 at the end.
  EXPECT_NEAR(table.last("X.CoordPosition"), 1, 1e-9);
}

TEST(Signals, GravityIsConvertedAndKeepsItsSign) {
  Diagram diagram = slider().environment(R"("GravityUnits": "cm/s^2", "Gravity": [300, 0, 0])");
  EXPECT_NEAR(simulate(diagram).last("X.Acceleration"), 3, 1e-12);
  diagram.environment(R"("GravityAsSignal": true)");
  EXPECT_NEAR(simulate(diagram).last("X.Acceleration"), 0, 1e-12);
  // The units set earlier still hold: -200t cm/s^2 is -2t m/s^2, and the velocity -t^2 ends at -1.
  diagram.environment(R"("Signal": ["-200 * t", 50, 0])");
  EXPECT_NEAR(simulate(diagram).last("X.Velocity"), -1, 1e-9);
}

TEST(Signals, AForceThatReadsAnAccelerationIsIteratedUntilItSettles) {
  // The acceleration solves a = (6 - a) / 2, so a = 2, and each pass halves the error. With the
  // factor 3 below, a pass multiplies the error by -1.5 and it grows.
  EXPECT_NEAR(simulate(pushedBy("6 - X.Acceleration")).last("X.CoordPosition"), 1, 1e-9);
  EXPECT_THAT(runFailure(pushedBy("6 - 3 * X.Acceleration")), AllOf(HasSubstr("does not settle"), HasSubstr("m/Push")));
}

TEST(Signals, BadSignalsAreRefusedBeforeTheRun) {
  const std::pair<Diagram, const char*> cases[] = {
      {pushedBy("X.Speed"), "X.Speed"},
      {pushedBy("2 *"), "2 *"},
      {pushedBy(""), "empty"},
      {pushedBy("1, 2"), "more than one value"},
      {pushedBy("X.Velocity = 2"), "\"=\""},
      {slider().actuate("Push", "Rail", "P1", "motion", {"t"}), "length 3"},
      {slider().actuate("Push", "Rail", "P1", "motion", {"X.Velocity", "0", "0"}), "algebraic loop"},
  };
  for (const auto& [diagram, word] : cases) {
    EXPECT_THAT(runFailure(diagram), AllOf(HasSubstr(word), HasSubstr("m/Push")));
  }
  // Comparisons that contain "=" are allowed; only the lone one, an assignment, is refused above.
  EXPECT_EQ(runFailure(pushedBy("t >= 1 && t != 2 ? t == 3 : t <= 4")), "");
}

TEST(Signals, ASensorThatIsPartOfNoMachineIsPointedOut) {
  const Console console;
  // The four columns are time and those of X, so the stray sensor adds none.
  EXPECT_EQ(simulate(slider().block("Stray", "BodySensor", R"("Pose": true)")).names.size(), 4U);
  EXPECT_THAT(console.text, HasSubstr("m/Stray"));
}

}  // namespace
