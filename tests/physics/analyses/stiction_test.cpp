// Locking and breaking away, in open chains and in loops.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "host/codegen/code_pass.h"
#include "tests/physics/analyses/linkages.h"
#include "tests/support/c_compiler.h"

namespace test {
namespace {

using ::testing::HasSubstr;

/// A way to guide the body "Mass" so that the coordinate `primitive` of the joint "Guide" has an inertia of 1.
struct Guide {
  std::string name;
  std::vector<Primitive> primitives;
  std::string members;
  std::vector<Primitive> carrier;  ///< a looser joint beside it, which makes it a cut joint
};

const std::string kScrew = R"("ClassName": "ScrewJoint", "Pitch": )" + json(std::numbers::pi);
const std::vector<Primitive> kFlat = {prismatic("P1", kX), prismatic("P2", kY), revolute("R1", kZ)};

const Guide kGuides[] = {
    {"TreeJoint", {prismatic("P1", kX)}},
    {"SecondPrimitive", {prismatic("P2", kY), prismatic("P1", kX)}},
    {"CutJoint", {prismatic("P1", kX)}, "", kFlat},
    {"SecondPrimitiveOfCutJoint", {prismatic("P2", kY), prismatic("P1", kX)}, "", kFlat},
    {"Screw", {revolute("R1", kZ)}, kScrew},
    {"CutScrew", {revolute("R1", kZ)}, kScrew, {prismatic("P1", kZ), revolute("R1", kZ)}},
};

class CoulombOscillator : public ::testing::TestWithParam<Guide> {};

// Each half period takes twice the friction off the amplitude, until the spring can no longer break the joint loose.
TEST_P(CoulombOscillator, TurnsAndSticksWhereTheClosedFormSays) {
  const Guide& guide = GetParam();
  const bool turns = guide.members == kScrew;
  const std::string primitive = turns ? "R1" : "P1";
  const std::string position = turns ? "Angle" : "CoordPosition";
  const std::string velocity = turns ? "ArcVelocity" : "Velocity";
  const std::string stretch = "(X." + position + " + 1.05)";

  Diagram d;
  d.environment(R"("Gravity": [0, 0, 0])")
      .settings(R"("WarnOnRedundantConstraints": false)")
      .solver(R"("stop": 20, "output_step": )" + json(std::numbers::pi))
      .body("Mass", 1, diagonal(0.75, 0.75, 0.75), {0, 0, 0})
      .joint("Guide", kGround, "Mass", {0, 0, 0}, guide.primitives, guide.members)
      .senseJoint("X", "Guide", primitive, {position, velocity});
  if (!guide.carrier.empty()) {
    d.joint("Carrier", kGround, "Mass", {0, 0, 0}, guide.carrier).set("Guide", R"("CutJoint": true)");
  }
  addStiction(d, "Guide", primitive, {'-' + stretch, "-0.1 * sign(X." + velocity + ')', stretch, "0.1", "-0.1"});

  const Table table = simulate(d);
  const double expected[] = {1.05, -0.85, 0.65, -0.45, 0.25, -0.05, -0.05, -0.05};
  ASSERT_EQ(table.size(), std::size(expected));
  for (std::size_t row = 0; row < table.size(); ++row) {
    EXPECT_NEAR(table.at("X." + position, row) + 1.05, expected[row], 1e-6) << row;
  }
  EXPECT_NEAR(table.last("X." + velocity), 0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Stiction, CoulombOscillator, ::testing::ValuesIn(kGuides),
                         [](const auto& info) { return info.param.name; });

/// Dry friction in a hinge, which holds for as long as the torque that it has to supply stays within the limit.
void addDryFriction(Diagram& d, const std::string& hinge, double limit) {
  const std::string sensor = hinge + "Sensor";
  d.senseJoint(sensor, hinge, "R1", {"ArcVelocity", "Torque"});
  addStiction(
      d, hinge, "R1",
      {"0", json(-limit) + " * sign(" + sensor + ".ArcVelocity)", sensor + ".Torque", json(limit), json(-limit)});
}

Table swingFromOneRadian(Diagram d) {
  const Table all =
      simulate(d.start("Start", "A", "R1", 1, 0).senseJoint("Swing", "A", "R1", {"Angle"}).solver(R"("stop": 5)"));
  Table swing{{"Swing.Angle"}};
  for (const double angle : all.column("Swing.Angle")) swing.rows.push_back({angle});
  return swing;
}

TEST(Stiction, ALoopSwingsToRestLikeItsEquivalentPendulum) {
  const double rest = kParallelogramInertia - 1;
  Diagram pendulum;
  pendulum.body("Bob", 4, diagonal(rest, rest, rest), {0, -0.5, 0})
      .joint("A", kGround, "Bob", {0, 0, 0}, {revolute("R1", kZ)});
  addDryFriction(pendulum, "A", 2.4);
  const Table expected = swingFromOneRadian(pendulum);
  ASSERT_EQ(expected.last("Swing.Angle"), expected.at("Swing.Angle", expected.size() - 2));

  // Every pin of a parallelogram turns through the same angle, so it does not matter which ones rub.
  for (const Texts& pins : {Texts{"A"}, {"B"}, {"C"}, {"D"}, {"A", "D"}, {"B", "C"}}) {
    SCOPED_TRACE(::testing::PrintToString(pins));
    Linkage d = parallelogram();
    for (const std::string& pin : pins) addDryFriction(d, pin, 2.4 / pins.size());
    EXPECT_LT(largestDifference(expected, swingFromOneRadian(d)), 1e-5);
  }
}

// The locks hold firmly, so that with two of them, or three and a driving constraint beside the cut joint, every
// coordinate is driven or locked from the start.
TEST(Stiction, ADriverThatFightsALockIsReported) {
  for (const Texts& locked : {Texts{"D"}, {"B", "D"}, {"A", "B", "D"}}) {
    Linkage d = parallelogram();
    if (locked.size() < 3) {
      d.actuate("Motor", "A", "R1", "motion", {"t^2", "2*t", "2"});
    } else {
      d.edge("Tie", "AngleDriver", kGround, "Link0", {0, 0, 0}, {1, 0, 0})
          .attach("Input", "ConstraintActuator", "Tie", R"("Signal": ["t^2", "2*t", "2"])");
    }
    for (const std::string& pin : locked) addDryFriction(d, pin, 1000);
    EXPECT_THAT(runFailure(d), HasSubstr("Potential global constraint inconsistency")) << locked.size();
  }
}

/// A friction joint whose speed passes zero only because its machine passes a dead point, while the rest of the
/// machine, with a flywheel on the crank "A", keeps moving. No finite friction can hold it there.
struct DeadPoint {
  std::string name;
  Linkage (*machine)();
  std::string joint;
  std::string primitive;
  double friction = 0;  ///< kinetic; the static limit is half as much again
};

Linkage withFlywheel(Linkage d, double speed) {
  d.set("Link0", R"("Inertia": [[0.05, 0, 0], [0, 0.05, 0], [0, 0, 0.05]])");
  if (speed != 0) d.start("Spin", "A", "R1", 0, speed);
  return d;
}

/// A slider-crank at rest with its crank along the slide, turned by a torque: a lock of the slider could keep the loop
/// closed only with a force without bound, so it breaks away at once.
Linkage fromRestAtTheDeadCentre(const std::string& cut) {
  Linkage d = withFlywheel(sliderCrank(0.1, 0.3, cut), 0);
  if (cut == "D") d.set("Link2", R"("Inertia": [[0.001, 0, 0], [0, 0.001, 0], [0, 0, 0.001]])");
  d.start("Turn", "A", "R1", -std::numbers::pi / 2, 0).actuate("Motor", "A", "R1", "force", {"0.1"});
  d.solver(R"("stop": 2.5)");
  return d;
}

const DeadPoint kDeadPoints[] = {
    {"SliderCrank", [] { return withFlywheel(sliderCrank(0.1, 0.3), 20); }, "D", "P1", 2},
    {"BackwardsCutAtTheSlider",
     [] {
       // Cut there, the slider hangs on its pin as well, so it needs an inertia of its own.
       Linkage d = withFlywheel(sliderCrank(0.1, 0.3, "D"), -8);
       d.set("Link2", R"("Inertia": [[0.001, 0, 0], [0, 0.001, 0], [0, 0, 0.001]])");
       return d;
     },
     "D", "P1", 2},
    {"InSpaceWithRobustHandling",
     [] {
       Linkage d = withFlywheel(sliderCrank(0.1, 0.3, "B"), 20);
       d.environment(R"("Dimensionality": "3D Only", "UseRobustSingularityHandling": true)");
       return d;
     },
     "D", "P1", 2},
    {"DrivenCrank",
     [] {
       Linkage d = withFlywheel(sliderCrank(0.1, 0.3), 0);
       d.actuate("Motor", "A", "R1", "motion", {"2*pi*t", "2*pi", "0"});
       return d;
     },
     "D", "P1", 2},
    {"AtRestAtItsDeadCentre", [] { return fromRestAtTheDeadCentre("C"); }, "D", "P1", 0.5},
    {"AtRestAtItsDeadCentreCutAtTheSlider", [] { return fromRestAtTheDeadCentre("D"); }, "D", "P1", 0.5},
    {"FourBarRocker", [] { return withFlywheel(fourBar(), 15); }, "D", "R1", 0.5},
    {"FourBarRockerTolerancing",
     [] {
       Linkage d = withFlywheel(fourBar("B"), 15);
       d.environment(R"("ConstraintSolverType": "Tolerancing")");
       return d;
     },
     "D", "R1", 0.5},
};

class StictionAtDeadPoint : public ::testing::TestWithParam<DeadPoint> {};

// A lock there would stop the flywheel at once, or leave the machine no motion. The joint must go through zero speed
// with its kinetic friction on, as the same friction applied as a plain force does.
TEST_P(StictionAtDeadPoint, MovesOnLikeThePlainFrictionForce) {
  const DeadPoint& c = GetParam();
  const bool slides = c.primitive == "P1";
  const std::string velocity = slides ? "Velocity" : "ArcVelocity";
  const std::string load = slides ? "Force" : "Torque";
  const std::string kinetic = json(-c.friction) + " * sign(Rub." + velocity + ')';

  Linkage sticking = c.machine();
  sticking.senseJoint("Rub", c.joint, c.primitive, {velocity, load}).senseJoint("Crank", "A", "R1", {"Torque"});
  Linkage plain = sticking;
  addStiction(sticking, c.joint, c.primitive,
              {"0", kinetic, "Rub." + load, json(1.5 * c.friction), json(-1.5 * c.friction)});
  plain.actuate("Rubbing", c.joint, c.primitive, "force", {kinetic}).solver(R"("rel_tol": 1e-12, "abs_tol": 1e-12)");

  const Table expected = simulate(plain);
  const std::vector<double> speeds = expected.column("Rub." + velocity);
  ASSERT_LT(std::ranges::min(speeds) * std::ranges::max(speeds), 0) << "the joint turns back";
  EXPECT_LT(largestDifference(simulate(sticking), expected), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Stiction, StictionAtDeadPoint, ::testing::ValuesIn(kDeadPoints),
                         [](const auto& info) { return info.param.name; });

/// The times of the first and the last row at which the column is exactly 0.
std::pair<double, double> heldFromTo(const Table& table, const std::string& column) {
  double first = NAN, last = NAN;
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (table.at(column, row) != 0) continue;
    if (std::isnan(first)) first = table.at("time", row);
    last = table.at("time", row);
  }
  return {first, last};
}

// A pendulum hangs from the piston of a slider-crank started slowly backwards. The piston passes two dead points; then
// the crank comes to rest and the piston locks while the pendulum swings on, until its pull reaches the limit. The
// times and the final state are those of an event-driven integration of the two equations of motion.
TEST(Stiction, APistonLocksAndBreaksAwayWhileThePendulumOnItSwings) {
  const double slider = std::sqrt(0.08);
  for (const std::string environment : {R"("ConstraintSolverType": "Stabilizing")",
                                        R"("Dimensionality": "3D Only", "UseRobustSingularityHandling": true)",
                                        R"("ConstraintSolverType": "Machine precision")"}) {
    for (const std::string cut : {"C", "D"}) {
      SCOPED_TRACE(environment + " cut at " + cut);
      Linkage d = withFlywheel(sliderCrank(0.1, 0.3, cut), -3);
      d.set("Link2", R"("Inertia": [[0.001, 0, 0], [0, 0.001, 0], [0, 0, 0.001]])")
          .body("Bob", 0.5, diagonal(0.001, 0.001, 0.001), {slider, -0.5, 0})
          .joint("Hang", "Link2", "Bob", {slider, 0, 0}, {revolute("R1", kZ)})
          .start("Swing", "Hang", "R1", 0.8, 0)
          .senseJoint("Pendulum", "Hang", "R1", {"ArcVelocity"})
          .senseJoint("Rub", "D", "P1", {"CoordPosition", "Velocity", "Force"})
          .senseJoint("Crank", "A", "R1", {"ArcVelocity"})
          .environment(environment)
          .solver(R"("stop": 3, "output_step": 0.001, "rel_tol": 1e-10, "abs_tol": 1e-10)");
      addStiction(d, "D", "P1", {"0", "-2 * sign(Rub.Velocity)", "Rub.Force", "3", "-3"});

      const Table table = simulate(d);
      const auto [locked, released] = heldFromTo(table, "Rub.Velocity");
      EXPECT_NEAR(locked, 1.384831, 1e-3);
      EXPECT_NEAR(released, 2.08006, 1e-3);
      EXPECT_NEAR(table.last("Rub.CoordPosition"), 0.0659, 1e-5);
      EXPECT_NEAR(table.last("Crank.ArcVelocity"), 7.09038, 1e-4);
      EXPECT_NEAR(table.last("Pendulum.ArcVelocity"), -0.35702, 1e-4);
    }
  }
}

/// A machine whose stiction joint stops at some speed, and the run that must take the same locks.
struct LockAtSpeed {
  std::string name;
  Diagram (*machine)();
  Diagram (*reference)();
  Texts generatedInputs;  ///< if any, the machine runs as generated code with a fixed step, whose end settles modes
};

/// Kinetic friction that keeps its sign, and a static limit that a lock never reaches: constants, so that generated
/// code, which carries no signal expressions, has them as its inputs.
Texts constantFriction(double force) { return {"0", json(force), "0", "99", "-99"}; }
Texts constantInputs(const std::string& actuator, double force) {
  return {actuator + "[1]=" + json(force), actuator + "[3]=99", actuator + "[4]=-99"};
}

Diagram crankThatComesToRest() {
  Linkage d = fourBar();
  d.start("Spin", "A", "R1", 0, 2).senseJoint("Rub", "A", "R1", {"Angle", "ArcVelocity"});
  addStiction(d, "A", "R1", constantFriction(-0.3));
  return d;
}

Diagram pistonThatPassesItsDeadCentres() {
  Linkage d = withFlywheel(sliderCrank(0.1, 0.3), 20);
  d.senseJoint("Rub", "D", "P1", {"CoordPosition", "Velocity"}).senseJoint("Crank", "A", "R1", {"ArcVelocity"});
  addStiction(d, "D", "P1", constantFriction(-2));
  return d;
}

/// A block on a slide, or on the same slide cut beside a planar joint that carries the block.
Diagram slider(bool cut, const Texts& friction, double speed) {
  Diagram d;
  d.body("Block", 60, diagonal(1, 1, 1), {0, 0, 0})
      .joint("Slide", kGround, "Block", {0, 0, 0}, {prismatic("P1", kX)})
      .senseJoint("Rub", "Slide", "P1", {"CoordPosition", "Velocity", "Force"});
  if (cut) d.joint("Carrier", kGround, "Block", {0, 0, 0}, kFlat).set("Slide", R"("CutJoint": true)");
  if (speed != 0) d.start("Push", cut ? "Carrier" : "Slide", "P1", 0, speed);
  addStiction(d, "Slide", "P1", friction);
  return d.set("SlideFriction", R"("LockingTolerance": 0.01)");
}

/// Two blocks on slides from the ground that stop within one fixed step, at 0.3009 and 0.3001 s, and a third in the
/// same machine that a loop carries beside them.
Diagram twoBlocksThatStopInOneStep(bool besideALoop) {
  Diagram d;
  d.body("A", 1, diagonal(1, 1, 1), {0, 0, 0}).joint("SlideA", kGround, "A", {0, 0, 0}, {prismatic("P1", kX)});
  const auto fromTheSameGround = [&](const std::string& joint, const std::string& body,
                                     const std::vector<Primitive>& list) {
    d.block(joint, "Joint", primitives(list)).connect("Ground1", joint + ".B");
    d.connect(joint + ".F", d.port(body, {0, 0, 0}));
  };
  d.body("B", 1, diagonal(1, 1, 1), {0, 0, 0});
  fromTheSameGround("SlideB", "B", {prismatic("P1", kX)});
  for (const auto& [slide, speed] : {std::pair{"SlideA", 0.3009}, std::pair{"SlideB", 0.3001}}) {
    d.start(std::string(slide) + "Push", slide, "P1", 0, speed);
    addStiction(d, slide, "P1", constantFriction(-1));
  }
  d.senseJoint("Rub", "SlideA", "P1", {"CoordPosition", "Velocity"})
      .senseJoint("RubB", "SlideB", "P1", {"CoordPosition", "Velocity"});
  if (besideALoop) {
    d.body("Carried", 2, diagonal(1, 1, 1), {0, 0, 0});
    fromTheSameGround("Rail", "Carried", {prismatic("P1", kX)});
    fromTheSameGround("Carrier", "Carried", kFlat);
    d.set("Rail", R"("CutJoint": true)").start("Shove", "Carrier", "P1", 0, 0.7);
  }
  return d;
}

/// A 1 kg bead launched inwards along a rod that turns at 3 rad/s about the vertical, 0.8 m from the axis; a planar
/// joint from the ground closes a loop, cut at `cut` ("" draws the tree). The rod is motion-driven, or, where `spring`
/// is empty, a flywheel that keeps its speed to a millionth, as generated code can take no motion signals.
Diagram beadOnATurningRod(const std::string& cut, const std::string& spring) {
  Diagram d;
  d.environment(R"("Gravity": [0, 0, 0])")
      .body("Rod", 1, diagonal(0.01, 0.1, spring.empty() ? 1e6 : 0.1), {0.5, 0, 0})
      .joint("Hinge", kGround, "Rod", {0, 0, 0}, {revolute("R1", kZ)})
      .body("Bead", 1, diagonal(0.001, 0.001, 0.001), {0.8, 0, 0})
      .joint("Slide", "Rod", "Bead", {0.8, 0, 0}, {prismatic("P1", kX)})
      .senseJoint("Rub", "Slide", "P1", {"CoordPosition", "Velocity", "Force"});
  if (spring.empty()) {
    d.start("Turn", "Hinge", "R1", 0, 3).start("Launch", "Slide", "P1", 0, -2.4);
    addStiction(d, "Slide", "P1", constantFriction(0.6));
  } else {
    d.actuate("Spin", "Hinge", "R1", "motion", {"3*t", "3", "0"}).start("Launch", "Slide", "P1", 0, -1.2);
    addStiction(d, "Slide", "P1", {spring, "-0.6*sign(Rub.Velocity)", "Rub.Force-(" + spring + ")", "4", "-4"});
  }
  if (!cut.empty()) d.joint("Plane", kGround, "Bead", {0.8, 0, 0}, kFlat).set(cut, R"("CutJoint": true)");
  return d.set("SlideFriction", R"("LockingTolerance": 1e-6)");
}

const std::string kSpringToTheAxis = "-6*(0.8+Rub.CoordPosition)";

// From rest the block breaks away, stays below five locking tolerances and slows again at 0.043 m/s: it locks there.
const Texts kBreaksAwayAndSlows = {"4*sin(t)", "-2*sign(Rub.Velocity)", "Rub.Force-4*sin(t)", "3", "-3"};

const LockAtSpeed kLocksAtSpeed[] = {
    {"ACrankInALoopAtAFixedStepsEnd", crankThatComesToRest, crankThatComesToRest, constantInputs("AFriction", -0.3)},
    {"ACutSliderAtAFixedStepsEnd", [] { return slider(true, constantFriction(-30), 0.5); },
     [] { return slider(false, constantFriction(-30), 0.5); }, constantInputs("SlideFriction", -30)},
    {"ADeadCentreAtAFixedStepsEnd", pistonThatPassesItsDeadCentres, pistonThatPassesItsDeadCentres,
     constantInputs("DFriction", -2)},
    {"ACutSliderThatBreaksAwayAndSlows", [] { return slider(true, kBreaksAwayAndSlows, 0); },
     [] { return slider(false, kBreaksAwayAndSlows, 0); }},
    {"ABeadOnATurningRodCutAtItsSlide", [] { return beadOnATurningRod("Slide", kSpringToTheAxis); },
     [] { return beadOnATurningRod("", kSpringToTheAxis); }},
    {"ABeadOnASpinningRodCutAtItsSlideAtAFixedStepsEnd", [] { return beadOnATurningRod("Slide", ""); },
     [] { return beadOnATurningRod("", ""); }, constantInputs("SlideFriction", 0.6)},
    {"TwoLocksInOneFixedStepBesideALoop", [] { return twoBlocksThatStopInOneStep(true); },
     [] { return twoBlocksThatStopInOneStep(false); },
     [] {
       Texts inputs = constantInputs("SlideAFriction", -1);
       for (std::string& input : constantInputs("SlideBFriction", -1)) inputs.push_back(std::move(input));
       return inputs;
     }()},
};

constexpr double kFixedStep = 1e-3;

/// The rows of the generated code, run with a fixed step to t = 2, about every 0.05 s.
Table runGenerated(const Diagram& d, const Texts& inputs, double step = kFixedStep) {
  const TemporaryFolder folder;
  host::generateCode(*d.load(), folder.path());
  Texts command = {
      buildWithEngine(folder, {TORVANE_SOURCE_DIR "/examples/generated_code/run_model.c", folder.path("rt_mechanism.c"),
                               folder.path("rt_mechanism_data.c"), folder.path("rt_mechanism_map.c")}),
      "2", json(step), json(std::max(1.0, std::round(0.05 / step)))};
  command.insert(command.end(), inputs.begin(), inputs.end());
  return Table::fromCsv(outputOf(command));
}

class StictionAtSpeed : public ::testing::TestWithParam<LockAtSpeed> {};

// A lock taken at some speed, where a fixed step ends after the joint's speed passed zero or where a joint that broke
// away slows, stops that speed by rule. Judged by the motion that it takes from the rest of the machine, it is taken
// as in the same machine run by the host, or drawn as a tree; a dead point is still passed.
TEST_P(StictionAtSpeed, TakesTheLocksOfItsReference) {
  const LockAtSpeed& c = GetParam();
  const bool generated = !c.generatedInputs.empty();
  Diagram reference = c.reference();
  const Table expected = simulate(reference.solver(generated ? R"("stop": 2, "output_step": 0.05)" : R"("stop": 4)"));
  const Table table =
      generated ? runGenerated(c.machine(), c.generatedInputs) : simulate(c.machine().solver(R"("stop": 4)"));
  const std::string speed = std::ranges::count(expected.names, "Rub.Velocity") > 0 ? "Rub.Velocity" : "Rub.ArcVelocity";
  const auto held = [&](const Table& t) { return std::ranges::count(t.column(speed), 0.0); };
  EXPECT_NEAR(held(table), held(expected), 2);
  EXPECT_LT(largestDifference(table, expected), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Stiction, StictionAtSpeed, ::testing::ValuesIn(kLocksAtSpeed),
                         [](const auto& info) { return info.param.name; });

/// A machine with stiction run as generated code at steps that carry its flywheel a good part of a radian, and
/// whether its stiction joint is to lock, or to pass its dead points with the flywheel going on.
struct CoarseStep {
  std::string name;
  Diagram (*machine)();
  Texts inputs;
  std::vector<double> steps;
  bool locks = false;
};

/// A spatial crank-rocker: the crank turns about z on a flywheel, a rod with a ball at each end carries the rocker,
/// which swings about x and reverses twice a turn.
Diagram spatialCrankRocker() {
  const Vec pin{0.1, 0, 0};
  const Vec tip{0, 0.15 * std::cos(std::numbers::pi / 6), 0.325};
  Diagram d;
  d.environment(R"("Gravity": [0, 0, 0], "Dimensionality": "3D Only")")
      .body("Wheel", 0.1, diagonal(0.01, 0.01, 0.1), {0, 0, 0})
      .joint("Hinge", kGround, "Wheel", {0, 0, 0}, {revolute("R1", kZ)})
      .body("Rod", 0.1, diagonal(1e-3, 1e-3, 1e-3), {0.05, tip[1] / 2, tip[2] / 2})
      .joint("Ball", "Wheel", "Rod", pin, {spherical()})
      .body("Rocker", 0.5, diagonal(1e-3, 1e-3, 1e-3), tip)
      .joint("Socket", "Rod", "Rocker", tip, {spherical()})
      .joint("Pivot", kGround, "Rocker", {0, 0, 0.4}, {revolute("R1", kX)})
      .start("Spin", "Hinge", "R1", 0, 10)
      .senseJoint("Crank", "Hinge", "R1", {"ArcVelocity"})
      .senseJoint("Rub", "Pivot", "R1", {"ArcVelocity"});
  addStiction(d, "Pivot", "R1", constantFriction(-0.05));
  return d;
}

/// A slider-crank turned slowly from upright, whose piston a constant force stops short of its inner dead centre.
Diagram pistonThatAForceStops() {
  Linkage d = withFlywheel(sliderCrank(0.1, 0.3), 2);
  d.environment(R"("Gravity": [0, 0, 0])").senseJoint("Rub", "D", "P1", {"CoordPosition", "Velocity"});
  d.senseJoint("Crank", "A", "R1", {"ArcVelocity"});
  addStiction(d, "D", "P1", constantFriction(3));
  return d;
}

const CoarseStep kCoarseSteps[] = {
    {"ASliderCrankPassesItsDeadCentres",
     pistonThatPassesItsDeadCentres,
     constantInputs("DFriction", -2),
     {0.035, 0.038, 0.045}},
    {"ASpatialRockerPassesItsReversals", spatialCrankRocker, constantInputs("PivotFriction", -0.05), {0.05, 0.075}},
    {"APistonStopsShortOfItsDeadCentre", pistonThatAForceStops, constantInputs("DFriction", 3), {0.01, 0.03}, true},
};

class StictionAtACoarseStep : public ::testing::TestWithParam<CoarseStep> {};

// Where a step ends well past the instant at which the joint's speed passed zero, the lock is still judged by the
// pose where the joint came to rest: a dead point is passed as the host passes it, and where the forces stop the
// joint it locks where the host finds it at rest.
TEST_P(StictionAtACoarseStep, LocksOnlyWhereTheHostDoes) {
  const CoarseStep& c = GetParam();
  Diagram reference = c.machine();
  const Table expected = simulate(reference.solver(R"("stop": 2, "output_step": 0.05)"));
  for (const double step : c.steps) {
    SCOPED_TRACE(step);
    const Table table = runGenerated(c.machine(), c.inputs, step);
    if (c.locks) {
      EXPECT_EQ(table.last("Rub.Velocity"), 0);
      EXPECT_NEAR(table.last("Rub.CoordPosition"), expected.last("Rub.CoordPosition"), 1e-4);
    } else {
      EXPECT_NEAR(table.last("Crank.ArcVelocity"), expected.last("Crank.ArcVelocity"),
                  0.05 * std::abs(expected.last("Crank.ArcVelocity")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Stiction, StictionAtACoarseStep, ::testing::ValuesIn(kCoarseSteps),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace test
