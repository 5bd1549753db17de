/*
 * Checks the two analyses that work on a model without a normal run: linearizing it into
 * state-space matrices and trimming it to an equilibrium. The expected numbers come from mechanics
 * simple enough to work out by hand. For the four-bar loop, which is not, the pose found by the
 * trim is given to an ordinary simulation as its start, and the crank must stay there.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "host/simulation/linearize.h"
#include "host/simulation/trim.h"
#include "tests/host/simulation/slider.h"
#include "tests/support/run.h"

namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;

void expectRows(const host::LinearModel::Rows& got, const host::LinearModel::Rows& expected) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_THAT(got[i], testing::Pointwise(testing::DoubleNear(1e-6), expected[i])) << "row " << i;
  }
}

TEST(Linearize, PutsEachMachinesRowsAndColumnsInFileOrderWithTheLoopOpen) {
  // The second machine is a cart whose driven rail carries a free slider.
  const Diagram diagram = pushedBy("-100 * X.CoordPosition")
                              .body("Rider", 4, diagonal(1, 1, 1), {0, 0, 0})
                              .body("Carrier", 1, diagonal(1, 1, 1), {0, 0, 0})
                              .joint("Track", kGround, "Carrier", {0, 0, 0}, {prismatic("P1", kX)})
                              .joint("Slip", "Carrier", "Rider", {0, 0, 0}, {prismatic("P1", kX)})
                              .actuate("Nudge", "Slip", "P1", "force", {})
                              .actuate("Drive", "Track", "P1", "motion", {})
                              .senseJoint("T", "Track", "P1", {"Velocity"});
  const Console noEnvironmentWarning;
  const host::LinearModel linear = host::linearize(*diagram.load());

  EXPECT_THAT(linear.states,
              ElementsAre("m/Rail:P1:Position", "m/Rail:P1:Velocity", "m/Slip:P1:Position", "m/Slip:P1:Velocity"));
  EXPECT_THAT(linear.inputs, ElementsAre("Push", "Nudge", "Drive[0]", "Drive[1]", "Drive[2]"));
  EXPECT_THAT(linear.outputs, ElementsAre("X.CoordPosition", "X.Velocity", "X.Acceleration", "T.Velocity"));
  // The push on the cart reads its position, which with the loop closed would put -100 / 2 = -50
  // in the second row. It is 0 because the signals count as free inputs.
  expectRows(linear.a, {{0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 0}});
  // A force enters as 1 / mass: 0.5 for the cart of 2 and 0.25 for the rider of 4. The rider
  // slides relative to its carrier, so the carrier's driven acceleration, Drive[2], counts as -1.
  expectRows(linear.b, {{0, 0, 0, 0, 0}, {0.5, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0.25, 0, 0, -1}});
  expectRows(linear.c, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  // Acceleration depends on the push at once, and the track's velocity is simply the prescribed
  // Drive[1]. These depend on no state, so their rows in c are zero.
  expectRows(linear.d, {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0.5, 0, 0, 0, 0}, {0, 0, 0, 1, 0}});
}

TEST(Linearize, RefusesMatricesThatAreNotFiniteAndNamesTheSetting) {
  // A step of 0 divides 0 by 0; one of 1e300 turns the pendulum by more than any sine can tell.
  for (const char* size : {"0", "1e300"}) {
    SCOPED_TRACE(size);
    const Diagram diagram =
        pendulum().environment(std::string(R"("StatePerturbationType": "Fixed", "PerturbationSize": )") + size);
    EXPECT_THAT(failureOf([&] { host::linearize(*diagram.load()); }),
                testing::AllOf(HasSubstr("not finite"), HasSubstr(R"("PerturbationSize")"), HasSubstr("m/Machine")));
  }
}

const std::string kTrimming = R"("AnalysisType": "Trimming")";

// The diagram is taken by value, so the setting is added to a copy. The single row is wrapped in a
// table to be looked up by column name.
double trimmed(Diagram diagram, const std::string& column) {
  const host::Equilibrium equilibrium = host::trim(*diagram.environment(kTrimming).load());
  return Table{equilibrium.columnNames, {equilibrium.row}}.last(column);
}

TEST(Trim, FindsTheEquilibriumNearOrFar) {
  EXPECT_NEAR(trimmed(pendulum(), "Swing.Angle"), -std::numbers::pi / 2, 1e-9);
  // The force vanishes at 5e6 / 1e3 = 5000, far from the start.
  EXPECT_NEAR(trimmed(pushedBy("5e6 - 1e3 * X.CoordPosition"), "X.CoordPosition"), 5000, 1e-6);
  // Nothing pushes this slider, so it is already at rest and must not be moved at all.
  EXPECT_EQ(trimmed(slider(), "X.CoordPosition"), 0);
}

TEST(Trim, FindsAPoseInWhichALoopStaysAtRest) {
  const auto model = host::Model::load(TORVANE_SOURCE_DIR "/examples/four_bar.json");
  model->setParameter("World", "AnalysisType", R"("Trimming")");
  const double crank = host::trim(*model).row.at(1);

  // A model set to trimming refuses an ordinary run, so the setting is put back first.
  model->setParameter("World", "AnalysisType", R"("Forward dynamics")");
  // The loop is held far more tightly than the 1e-6 allowed below, so that its own error does not
  // pass for motion.
  model->setParameter("World", "ConstraintAbsTolerance", "1e-12");
  model->setParameter("World", "ConstraintRelTolerance", "1e-12");
  model->addBlock("Start", R"({"ClassName": "InitialCondition", "InitialConditions": [
      {"PrimitiveName": "R1", "IsSet": true, "AngleUnits": "deg", "CoordPosition": )" +
                               json(crank) + "}]}");
  model->connect("Start", "CrankHinge");
  EXPECT_NEAR(simulate(*model).last("Input.Angle"), crank, 1e-6);
}

TEST(Trim, KeepsAQuaternionOfUnitLength) {
  const Diagram diagram = Diagram()
                              .body("Bob", 1, diagonal(0.1, 0.1, 0.1), {0.3, -0.4, 0})
                              .joint("Ball", kGround, "Bob", {0, 0, 0}, {spherical()})
                              .senseBody("S", "Bob", {0.3, -0.4, 0}, {"CoordPosition"});
  // The bob's centre is sqrt(0.3^2 + 0.4^2) = 0.5 from the joint, so it hangs at -0.5. A
  // quaternion of another length could stretch that distance.
  EXPECT_NEAR(trimmed(diagram, "S.CoordPosition[1]"), -0.5, 1e-9);
}

TEST(Trim, SaysWhenItCannotServe) {
  // A constant force with nothing against it has no point of balance.
  EXPECT_THAT(failureOf([] { trimmed(pushedBy("1"), "time"); }), HasSubstr("No equilibrium"));
  EXPECT_THAT(failureOf([] { host::trim(*slider().load()); }), HasSubstr("Trimming"));
  EXPECT_THAT(runFailure(slider().environment(kTrimming)), HasSubstr("torvane trim"));
}

}  // namespace
