// The transitions of the stiction state machine that whole runs seldom or never reach.
#include <gmock/gmock.h>

#include "dynacore/dynacore_common/elements/primitives/primitives.h"
#include "tests/dynacore/compiled_machine.h"

namespace dynacore {
namespace {

using enum StictionMode;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr double kThreshold = 0.01;

/// A joint with stiction on each primitive, whose signals the test supplies.
class Rubbing {
 public:
  explicit Rubbing(const test::Diagram& diagram, bool linked = false) : machine_(diagram) {
    // The link flag is set before the machine is built. The axes are then unlocked before the
    // initial state is set up, from which the tests start.
    if (linked) engineOf<GeneralJointEngine>(joint()).linkAxesForEvents = true;
    machine_.build();
    joint().methods->unlockAxes(joint());
    joint().methods->setupInitialState(joint());
  }

  static test::Diagram diagram(const std::vector<test::Primitive>& primitives, const std::string& members = "",
                               double threshold = kThreshold) {
    test::Diagram d;
    d.body("Block", 1, test::diagonal(1, 1, 1), {}).joint("Guide", test::kGround, "Block", {}, primitives, members);
    // Each primitive gets an actuator of its own, all with the same threshold.
    for (const test::Primitive& primitive : primitives) {
      d.attach("Rub" + primitive.name, "JointStictionActuator", "Guide",
               R"("Primitive": ")" + primitive.name + R"(", "LockingTolerance": )" + test::json(threshold));
    }
    return d;
  }

  Joint& joint() const { return machine_.joint("Guide"); }
  double& time() { return machine_.mechanism.time; }

  /// One step with this test force in a band of ±1. Returns whether the locks changed.
  bool step(double testForce) {
    // Each primitive reads its test force, upper limit and lower limit. The triple is given twice,
    // for up to two primitives.
    InputCursor in = signals({testForce, 1, -1, testForce, 1, -1});
    return joint().methods->eventInputs(joint(), in);
  }

  std::vector<double> zeroCrossings(double testForce) {
    InputCursor in = signals({testForce, 1, -1, testForce, 1, -1});
    // Room for four values on each of two axes. Linked axes write fewer, so the vector is cut to
    // what was written.
    std::vector<double> values(8);
    OutputCursor out{values.data()};
    joint().methods->zeroCrossingFunction(joint(), in, out);
    values.resize(out.next - values.data());
    return values;
  }

  /// The force on the first primitive, for an external force of 2 and a friction of 0.5.
  double appliedForce() {
    // The result shows whether friction takes part: 2 without it, 2.5 with it.
    InputCursor in = signals({2, 0.5, 2, 0.5});
    joint().methods->dynamicInputs(joint(), in);
    return joint().input->appliedForces[0];
  }

  std::vector<StictionMode> modes() const {
    std::vector<StictionMode> modes;
    for (const Primitive& primitive : PrimitiveElement(joint()).primitives.list) modes.push_back(primitive.mode);
    return modes;
  }

 private:
  InputCursor signals(const std::array<double, 6>& values) {
    // The cursor points into members, so it stays valid after the return, until the next call
    // overwrites the values.
    values_ = values;
    for (std::size_t i = 0; i < values.size(); ++i) port_[i] = &values_[i];
    return {port_.data()};
  }

  test::CompiledMachine machine_;
  std::array<double, 6> values_{};
  std::array<const double*, 6> port_{};
};

const std::vector<test::Primitive> kSlides = {test::prismatic("P1", test::kX), test::prismatic("P2", test::kY)};

TEST(StictionModes, IndependentAxesBreakAwayAndLockOneByOne) {
  Rubbing rubbing(Rubbing::diagram(kSlides));
  JointKinematics& data = *rubbing.joint().data;
  EXPECT_FALSE(rubbing.step(0.99));
  // The last two values for an axis are the test force less each limit: 0.25 - 1 = -0.75 and 0.25
  // + 1 = 1.25.
  EXPECT_THAT(rubbing.zeroCrossings(0.25), ElementsAre(-1, 1, -0.75, 1.25, -1, 1, -0.75, 1.25));

  // The limit itself releases; an unloaded lock counts as pushing forward.
  rubbing.joint().input->drivingForces = {-1, 0};
  EXPECT_TRUE(rubbing.step(-1));
  // Both axes have the same test force, so the direction comes from the driving force, and against
  // its sign: -1 breaks forward.
  EXPECT_THAT(rubbing.modes(), ElementsAre(BreakingForward, BreakingBackward));

  // Speed counts only once time has passed, and accelerating the wrong way locks again.
  data.velocities = {6 * kThreshold, -0.001};
  EXPECT_FALSE(rubbing.step(0));
  EXPECT_THAT(rubbing.modes(), ElementsAre(BreakingForward, BreakingBackward));
  rubbing.time() = 0.1;
  data.accelerations = {0, 1};
  EXPECT_TRUE(rubbing.step(0));
  // The first axis moves at 0.06, above the threshold, and slides. The second was breaking
  // backward but accelerates forward, so it locks and its speed is cleared.
  EXPECT_THAT(rubbing.modes(), ElementsAre(SlidingForward, Locked));
  EXPECT_EQ(data.velocities[1], 0);

  // Half the threshold is not enough to lock an independent axis that is still moving forward;
  // reaching zero is.
  data.velocities[0] = kThreshold / 2;
  EXPECT_FALSE(rubbing.step(0));
  data.velocities[0] = 0;
  EXPECT_TRUE(rubbing.step(0));
  EXPECT_THAT(rubbing.modes(), ElementsAre(Locked, Locked));
}

TEST(StictionModes, LinkedAxesLockOnlyTogether) {
  Rubbing rubbing(Rubbing::diagram(kSlides), true);
  JointKinematics& data = *rubbing.joint().data;
  EXPECT_THAT(rubbing.modes(), ElementsAre(Locked, Locked));
  // Linked axes have two values each and then share one pair for the test force.
  EXPECT_THAT(rubbing.zeroCrossings(0.25), ElementsAre(-1, 1, -1, 1, -0.75, 1.25));

  rubbing.joint().input->drivingForces = {1, 0};
  EXPECT_TRUE(rubbing.step(1));
  // The axis without a driving force rests instead of breaking away.
  EXPECT_THAT(rubbing.modes(), ElementsAre(BreakingBackward, Resting));
  EXPECT_EQ(rubbing.appliedForce(), 2);
  rubbing.time() = 0.1;
  // Friction enters only after time has advanced from the moment of breaking away. It pushes
  // forward, against the backward motion.
  EXPECT_EQ(rubbing.appliedForce(), 2.5);

  data.velocities = {-1, 1};
  // The result is false because no lock changed, though the modes did, as the new crossing values
  // show.
  EXPECT_FALSE(rubbing.step(0));
  EXPECT_THAT(rubbing.zeroCrossings(0), ElementsAre(-1, -1, 1, 1, 1, -1));
  // A linked axis comes to rest at the threshold itself, but nothing locks while the other still
  // slides.
  data.velocities[0] = -kThreshold;
  EXPECT_FALSE(rubbing.step(0));
  EXPECT_THAT(rubbing.modes(), ElementsAre(Resting, SlidingForward));
  data.velocities[1] = kThreshold;
  // Now the last moving axis is slow enough too, so both lock in one step and all speeds are
  // cleared.
  EXPECT_TRUE(rubbing.step(0));
  EXPECT_THAT(rubbing.modes(), ElementsAre(Locked, Locked));
  EXPECT_EQ(data.velocities, VelocityArray{});
}

TEST(StictionModes, AnUnloadedScrewStaysLocked) {
  Rubbing rubbing(Rubbing::diagram({test::revolute("R1", test::kZ)}, R"("ClassName": "ScrewJoint")"));
  // The force of 2 exceeds the limit of 1, so the step reports a change, yet with no driving force
  // the mode stays Locked.
  EXPECT_TRUE(rubbing.step(2));
  EXPECT_THAT(rubbing.modes(), ElementsAre(Locked));
}

TEST(StictionModes, AThresholdOfZeroIsRefused) {
  // The threshold must be greater than zero; a value of 0 already makes the run fail with this
  // message.
  EXPECT_THAT(test::runFailure(Rubbing::diagram(kSlides, "", 0)),
              HasSubstr("block m/Guide. Specify non-negative locking velocity threshold"));
}

}  // namespace
}  // namespace dynacore
