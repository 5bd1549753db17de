/*
 * Runs small models of a 2 kg cart on a rail through the host simulation and checks them against
 * results that can be worked out by hand. Tests build a diagram, add solver settings as text and
 * read the table from simulate(). Where the solver's own steps matter, stepTimes() drives
 * host::Simulation itself and records each step. The last test reads the messages of runs that
 * fail.
 */
#include "host/simulation/simulation.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "tests/host/simulation/slider.h"
#include "tests/support/run.h"

namespace {

using namespace test;
using testing::ElementsAre;
using testing::HasSubstr;

/// x = 1 - cos(3 t)
Diagram oscillator() { return pushedBy("18 * (1 - X.CoordPosition)"); }

// Compares with the closed form at t = 1, so the settings passed in must leave the stop time
// alone.
double oscillatorError(const std::string& solver) {
  return std::abs(simulate(oscillator().solver(solver)).last("X.CoordPosition") - (1 - std::cos(3.0)));
}

std::vector<double> stepTimes(const Diagram& diagram) {
  const auto model = diagram.load();
  host::Simulation run(*model);
  std::vector<double> times;
  run.onStep = [&](double time) { times.push_back(time); };
  while (run.advance()) {
  }
  return times;
}

/// Held by a static friction of 1 against `force`, and slowed by 0.5 while it slides.
Diagram sticking(const std::string& force) {
  // The delimiter x is needed because the text itself contains a parenthesis followed by a quote,
  // which would end a plain raw string.
  return slider().attach("Friction", "JointStictionActuator", "Rail",
                         R"("Primitive": "P1", "LockingTolerance": 1e-8, "Signal": [")" + force +
                             R"x(", "-0.5 * sign(X.Velocity)", "-()x" + force + R"x()", 1, -1])x");
}

TEST(Simulation, RowsLandOnTheOutputTimesAndTheStop) {
  // A step of 0.03 does not divide 0.1, so steps have to be cut short to land on the rows.
  for (const std::string method : {R"("method": "dopri5")", R"("method": "rk4", "step": 0.03)"}) {
    EXPECT_THAT(simulate(oscillator().solver(method + R"(, "stop": 0.45)")).column("time"),
                ElementsAre(0, 0.1, 0.2, 0.3, 0.4, 0.45));
    EXPECT_THAT(simulate(oscillator().solver(method + R"(, "stop": 0)")).column("time"), ElementsAre(0));
  }
  // The count is exact: a sliver of a step left over by rounding would make it 10001.
  EXPECT_EQ(stepTimes(oscillator().solver(R"("method": "rk4", "step": 1e-4, "output_step": 1)")).size(), 10000U);
  EXPECT_GE(stepTimes(slider().solver(R"("max_step": 0.01)")).size(), 100U);
}

TEST(Simulation, Rk4IsOfOrderFourAndDopri5KeepsItsTolerance) {
  // Halving the step divides a fourth-order error by 2^4 = 16.
  EXPECT_NEAR(
      oscillatorError(R"("method": "rk4", "step": 0.002)") / oscillatorError(R"("method": "rk4", "step": 0.001)"), 16,
      1.5);
  EXPECT_LT(oscillatorError(R"("rel_tol": 1e-5, "abs_tol": 1e-5, "output_step": 1)"), 1e-4);
  EXPECT_LT(oscillatorError(R"("rel_tol": 1e-11, "abs_tol": 1e-11, "output_step": 1)"), 1e-10);
}

TEST(Simulation, AMachineWithoutStatesStepsAsItIsTold) {
  // The motion prescribes position, velocity and acceleration, so nothing is integrated and steps
  // follow the output interval, 1 / 0.1 = 10, or max_step, 1 / 0.025 = 40.
  Diagram driven = slider().actuate("Drive", "Rail", "P1", "motion", {"t", "1", "0"});
  EXPECT_EQ(stepTimes(driven).size(), 10U);
  EXPECT_EQ(stepTimes(driven.solver(R"("max_step": 0.025)")).size(), 40U);
}

TEST(Simulation, AStepEndsJustPastAnEventAndTheNextOnesAreShort) {
  for (const std::string method : {R"("method": "dopri5")", R"("method": "rk4", "step": 0.01)"}) {
    const Diagram diagram = sticking("3 * t").solver(method);
    const std::vector<double> times = stepTimes(diagram);
    // The force 3 t reaches the friction limit of 1 at t = 1/3; this is the first step that ends
    // there or later.
    const auto event = std::ranges::lower_bound(times, 1.0 / 3);
    ASSERT_GT(times.end() - event, 2);
    EXPECT_NEAR(event[0], 1.0 / 3, 1e-10);
    EXPECT_NEAR(event[1] - event[0], 1e-6, 1e-12);
    EXPECT_LE(event[2] - event[1], 2.001e-6);
    // The integral of (3 t - 0.5) / 2 from 1/3 to 1.
    EXPECT_NEAR(simulate(diagram).last("X.Velocity"), 0.5, 1e-6);
  }
}

TEST(Simulation, ASlidingJointLocksAlthoughItsFrictionFlipsWithinAStep) {
  for (const std::string method : {R"("rel_tol": 1e-3, "abs_tol": 1e-3)", R"("method": "rk4", "step": 0.03)"}) {
    // Friction slows the cart by 0.5 / 2 = 0.25, so from 0.11 it stops after 0.0242. The velocity
    // must be exactly 0, which only a locked joint gives.
    const Table table = simulate(sticking("0").start("Shove", "Rail", "P1", 0, 0.11).solver(method));
    EXPECT_EQ(table.last("X.Velocity"), 0);
    EXPECT_NEAR(table.last("X.CoordPosition"), 0.11 * 0.11 / (2 * 0.25), 1e-9);
  }
}

TEST(Simulation, ARunThatBreaksDownSaysWhen) {
  EXPECT_THAT(runFailure(pushedBy("1 / (0.55 - t)^3")), HasSubstr("shrunk to nothing at t = 0.549"));
  // The step from 0.2 ends at 0.3, where the root is taken of a negative number.
  EXPECT_THAT(runFailure(pushedBy("sqrt(0.25 - t)").solver(R"("method": "rk4", "step": 0.1)")),
              HasSubstr("not finite at t = 0.3"));
  EXPECT_THAT(runFailure(slider().actuate("Drive", "Rail", "P1", "motion", {"1 / (t - 0.5)", "0", "0"})),
              HasSubstr("not finite at t = 0.5.\n  m/Drive"));
}

}  // namespace
