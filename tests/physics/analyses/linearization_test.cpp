// Linear models against closed forms. The choice of states is the engine's, so the tests look at what does not depend
// on it: the sums of the eigenvalues' powers, and the terms C Aᵏ B of the impulse response.
#include <gmock/gmock.h>

#include <cmath>

#include "host/simulation/linearize.h"
#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

using host::LinearModel;
using Rows = LinearModel::Rows;
using ::testing::HasSubstr;

constexpr double kTolerance = 1e-4;

LinearModel linearized(const Diagram& diagram) { return host::linearize(*diagram.load()); }

Rows operator*(const Rows& a, const Rows& b) {
  Rows product(a.size(), std::vector<double>(b[0].size()));
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t k = 0; k < b.size(); ++k) {
      for (std::size_t j = 0; j < b[k].size(); ++j) product[i][j] += a[i][k] * b[k][j];
    }
  }
  return product;
}

double trace(const Rows& a) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i][i];
  return sum;
}

std::size_t indexOf(const Texts& names, const std::string& name) {
  return std::ranges::find(names, name) - names.begin();
}

// A ball joint has a row, its quaternion's length, although the machine has no constraint.
TEST(Linearization, ASphericalPendulumHasTwoFrequenciesFromEitherEnd) {
  const double first = 2 * kGravity * 0.5 / (0.1 + 0.5);
  const double second = 2 * kGravity * 0.5 / (0.3 + 0.5);
  for (const bool reversed : {false, true}) {
    Diagram d;
    d.body("Bob", 2, diagonal(0.1, 0.25, 0.3), {0, -0.5, 0})
        .joint("Ball", reversed ? "Bob" : kGround, reversed ? kGround : "Bob", {0, 0, 0}, {spherical()});
    const Rows a = linearized(d).a;
    EXPECT_NEAR(trace(a * a), -2 * (first + second), kTolerance);
    EXPECT_NEAR(trace(a * a * a * a) / (2 * (first * first + second * second)), 1, kTolerance);
    EXPECT_NEAR(a[0][4], 1, kTolerance);
  }
}

TEST(Linearization, ALoopRespondsLikeItsEquivalentPendulumWhereverItIsCut) {
  const double stiffness = kParallelogramMoment * std::cos(0.4) / kParallelogramInertia;
  for (const char* cut : {"A", "B", "D"}) {
    for (const char* settings : {R"("Dimensionality": "3D Only")", R"("StatePerturbationType": "Fixed")"}) {
      SCOPED_TRACE(std::string(cut) + settings);
      Linkage d = parallelogram(cut);
      d.environment(settings)
          .start("Start", "A", "R1", 0.4, 0)
          .actuate("Motor", "A", "R1", "force", {"0"})
          .senseJoint("Swing", "A", "R1", {"Angle", "ArcAcceleration"});
      const auto [a, b, c, feedthrough, states, inputs, outputs] = linearized(d);
      const std::size_t angle = indexOf(outputs, "Swing.Angle");
      const std::size_t acceleration = indexOf(outputs, "Swing.ArcAcceleration");
      EXPECT_NEAR(trace(a * a), -2 * stiffness, kTolerance);
      EXPECT_NEAR((c * a * b).at(angle)[0], 1 / kParallelogramInertia, kTolerance);
      EXPECT_NEAR(feedthrough.at(acceleration)[0], 1 / kParallelogramInertia, kTolerance);
      EXPECT_NEAR((c * a * b).at(acceleration)[0], -stiffness / kParallelogramInertia, kTolerance);
    }
  }
}

// The row binds only rates, but depends on the position: a cart carries a bar whose tip may not move along x.
TEST(Linearization, DependentRatesFollowAPerturbedPosition) {
  Diagram d;
  d.body("Bar", 1, diagonal(1, 1, 1), {0, 0, 0})
      .joint("Cart", kGround, "Bar", {0, 0, 0}, {prismatic("P1", kX), revolute("R1", kZ)})
      .edge("Grip", "ConstantVelocity", kGround, "Bar", {}, {0, 1, 0}, R"("Coef_V_Follower": [1, 0, 0])")
      .start("Start", "Cart", "R1", 0.5, 3);

  // The states are x, θ and their rates; dx/dt = cos θ dθ/dt.
  const Rows a = linearized(d).a;
  EXPECT_NEAR(a[0][1], -3 * std::sin(0.5), kTolerance);
  EXPECT_NEAR(a[0][3], std::cos(0.5), kTolerance);
}

TEST(Linearization, MotionInputsMoveTheDependentCoordinates) {
  Linkage d = parallelogram();
  d.actuate("Motor", "A", "R1", "motion", {"0", "0", "0"});
  const Console console;
  const LinearModel model = linearized(d);
  EXPECT_THAT(console.text, HasSubstr("Linearization of one of your machines might be trivial."));
  EXPECT_NEAR(model.d.at(indexOf(model.outputs, "At1.CoordPosition[0]"))[0], 1, kTolerance);
  EXPECT_NEAR(model.d.at(indexOf(model.outputs, "At2.Velocity[0]"))[1], 0.5, kTolerance);
}

TEST(Linearization, RefusesStictionAndOtherModes) {
  const Texts holding = {"0", "0", "0", "1", "-1"};
  Diagram screw = pendulum().set("Hinge", R"("ClassName": "ScrewJoint")");
  Diagram tree = fourBar();
  Diagram cut = fourBar();
  addStiction(screw, "Hinge", "R1", holding);
  addStiction(tree, "A", "R1", holding);
  addStiction(cut, "C", "R1", holding);
  const Diagram kinematics =
      fourBar().environment(R"("AnalysisType": "Kinematics")").actuate("Motor", "A", "R1", "motion", {"t", "1", "0"});

  const auto failure = [](const Diagram& d) { return failureOf([&] { linearized(d); }); };
  for (const Diagram& d : {screw, tree, cut}) EXPECT_THAT(failure(d), HasSubstr("has stiction elements"));
  EXPECT_THAT(failure(kinematics), HasSubstr("can be linearized only in forward dynamics mode"));
}

}  // namespace
}  // namespace test
