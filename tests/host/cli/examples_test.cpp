// Each example, run as its user would, against what can be worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "tests/support/program.h"
#include "tests/support/run.h"

namespace {

using test::Table;

// In metres per second squared. The values worked out below hold only while the example models use
// the same gravity.
constexpr double kGravity = 9.81;

// Anything on standard error fails the test, a warning included. The checks do not stop the test,
// so the caller still gets whatever was printed.
std::string run(const std::string& command, const std::string& example) {
  const test::Outcome outcome = test::runTorvane({command, TORVANE_SOURCE_DIR "/examples/" + example});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  return outcome.out;
}

TEST(Examples, ThePendulumLosesEnergyAllTheWay) {
  const Table table = Table::fromCsv(run("simulate", "pendulum.json"));
  ASSERT_EQ(table.size(), 21U);
  // Kinetic energy with a moment of inertia of 0.333 about the hinge, plus potential energy with
  // mass times arm equal to 0.5. The angle goes into the sine as it is, so the columns are in
  // radians.
  const auto energy = [&](std::size_t row) {
    return 0.5 * 0.333 * std::pow(table.at("Swing.ArcVelocity", row), 2) +
           0.5 * kGravity * std::sin(table.at("Swing.Angle", row));
  };
  for (std::size_t row = 1; row < table.size(); ++row) {
    EXPECT_LT(energy(row), energy(row - 1));
  }
}

TEST(Examples, TheFourBarStaysClosed) {
  const Table table = Table::fromCsv(run("simulate", "four_bar.json"));
  constexpr double kDegree = std::numbers::pi / 180;
  // A linkage that never moved would pass the check of closure, so the crank must have turned by
  // more than 10 degrees at row 8.
  EXPECT_GT(std::abs(table.at("Input.Angle", 8)), 10);
  for (std::size_t row = 0; row < table.size(); ++row) {
    const double crank = table.at("Input.Angle", row) * kDegree;
    const double rocker = table.at("Output.Angle", row) * kDegree;
    // The distance between the ends of crank and rocker must stay at the coupler's length of 1.
    // With both angles at 0 the ends are 0.6 and 0.8 apart along the two axes, and the hypotenuse
    // is 1.
    EXPECT_NEAR(
        std::hypot(1 - 0.8 * std::sin(rocker) - 0.4 * std::cos(crank), 0.8 * std::cos(rocker) - 0.4 * std::sin(crank)),
        1, 1e-7);
  }
}

TEST(Examples, ThePistonFollowsTheCrank) {
  const Table table = Table::fromCsv(run("simulate", "slider_crank_kinematics.json"));
  ASSERT_EQ(table.size(), 41U);
  for (std::size_t row = 0; row < table.size(); ++row) {
    const double angle = 2 * std::numbers::pi * table.at("time", row);
    // The crank of 0.1 turns once a second and the rod is 0.3 long, hence 0.09. At time 0 the
    // reach is 0.1 + 0.3 = 0.4, so taking 0.4 away makes the stroke start at 0.
    const double reach = 0.1 * std::cos(angle) + std::sqrt(0.09 - std::pow(0.1 * std::sin(angle), 2));
    EXPECT_NEAR(table.at("Stroke.CoordPosition", row), reach - 0.4, 1e-8);
  }
}

TEST(Examples, TheLevelArmNeedsTheTorqueOfItsWeight) {
  const Table table = Table::fromCsv(run("simulate", "arm_inverse_dynamics.json"));
  // The weights act at 0.2, for a mass of 2, and at 0.55: 9.81 * 0.95 = 9.3195.
  EXPECT_NEAR(table.at("ShoulderLoad.Torque", 0), kGravity * (2 * 0.2 + 0.55), 1e-9);
  EXPECT_NEAR(table.at("ElbowLoad.Torque", 0), kGravity * 0.15, 1e-9);
}

TEST(Examples, TheSpringCarriesTheLever) {
  const Table table = Table::fromCsv(run("trim", "lever_trim.json"));
  ASSERT_EQ(table.size(), 1U);
  // At rest the spring's 20 per radian balances the weight's moment, which shrinks as the lever
  // sags. The angle is about -0.44.
  EXPECT_NEAR(-20 * table.last("Sag.Angle"), kGravity * std::cos(table.last("Sag.Angle")), 1e-9);
}

TEST(Examples, ThePoleFallsOffItsCart) {
  const auto linear = nlohmann::json::parse(run("linearize", "cart_pole_linearize.json"));
  EXPECT_EQ(linear["inputs"], nlohmann::json::array({"Push"}));
  EXPECT_EQ(linear["outputs"], nlohmann::json::array({"Travel.CoordPosition", "Lean.Angle"}));

  const test::Texts states = linear["states"];
  // Finds a state's index by name, so the test does not rest on the order of the states. A name
  // that is not there gives the size of the list, and `at` then throws.
  const auto state = [&](const std::string& name) { return std::ranges::find(states, name) - states.begin(); };
  // 0.072 - 0.01 = 0.062, which makes the expected entries about 18.99 in A and 1.61 in B.
  const double determinant = 1.2 * 0.06 - 0.1 * 0.1;  // of the mass matrix
  const auto rate = state("cart_pole/Hinge:R1:Velocity");
  EXPECT_NEAR(linear["A"].at(rate).at(state("cart_pole/Hinge:R1:Position")), 1.2 * 0.1 * kGravity / determinant, 1e-6);
  EXPECT_NEAR(linear["B"].at(rate).at(0), 0.1 / determinant, 1e-6);
}

TEST(Examples, TheBlockSticksWhereTheSpringIsTooWeak) {
  const Table table = Table::fromCsv(run("simulate", "stiction.json"));
  EXPECT_NEAR(table.last("Travel.CoordPosition"), -0.05, 1e-5);
  // The velocity bound is far tighter than the one on position: the block must be stuck, not
  // creeping.
  EXPECT_NEAR(table.last("Travel.Velocity"), 0, 1e-12);
}

}  // namespace
