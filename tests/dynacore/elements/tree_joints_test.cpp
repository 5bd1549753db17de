// Every kind of tree joint against finite differences of its own pose.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/dynacore/compiled_machine.h"
#include "tests/support/joint_kinds.h"

namespace dynacore {
namespace {

// Runs a small machine with one joint of a given kind, mounted forwards or reversed, and compares
// the joint's analytic velocities with central differences of its pose. The fixture builds the
// machine once per test and drives it through the engine's method table: a sweep unpacks a state,
// then computes positions, then velocities. Results stay in the shared joint, so a test reads
// whatever the latest sweep left there. Samples are copied out so that poses at different times
// can be compared.
constexpr double kStep = 1e-6;
// A central difference errs by about the step squared, 1e-12, plus rounding of about 1e-16 / 1e-6
// = 1e-10, so this bound leaves ample room for both.
constexpr double kTolerance = 1e-7;

/// The joint under test, and the machine about it.
class TreeJoint : public ::testing::TestWithParam<std::tuple<test::JointKind, bool>> {
 protected:
  TreeJoint() { methods.setupMotionArraysMethod(mechanism); }

  void sweep(const std::vector<double>& state) {
    std::ranges::copy(state, machine.state.begin());
    methods.unpackStateMethod(mechanism, false);
    methods.positionSweepMethod(mechanism);
    methods.velocitySweepMethod(mechanism);
  }

  std::vector<double> packed() {
    std::vector<double> state(machine.state.size());
    methods.updateStateMethod(mechanism, state.data());
    return state;
  }

  /// A state with unit quaternions, in which nothing is at rest or lined up.
  std::vector<double> skewState() {
    std::vector<double> state(machine.state.size());
    for (std::size_t i = 0; i < state.size(); ++i) state[i] = 0.4 * std::sin(1.0 + 2.3 * i);
    // The raw sines do not form unit quaternions. Unpacking and packing again yields a state that
    // the engine reproduces, which the round trip in the velocity test relies on.
    sweep(state);
    return packed();
  }

  struct Sample {
    Matrix3 rotation;
    Vector3 point;
    PositionArray positions;
    MotionSubspace subspace;
  };

  /// The joint after the positions have followed their rates, the second half of the state, for a time.
  Sample after(std::vector<double> state, double time) {
    const std::size_t half = state.size() / 2;
    // Only positions move; the rates stay as they were, so the two displaced samples differ in
    // pose alone.
    for (std::size_t i = 0; i < half; ++i) state[i] += time * state[half + i];
    sweep(state);
    return {joint.data->rotation, joint.data->referencePoint(), joint.data->positions, joint.algebra->motionSubspace};
  }

  static double miss(const Vector3& rate, const Vector3& before, const Vector3& later) {
    return norm(rate - (later - before) / (2 * kStep));
  }

  // Members are initialised in this order: the machine must exist before it is built, and the
  // method table and joint are looked up in the built mechanism.
  test::CompiledMachine machine{test::carriedLoad(std::get<0>(GetParam()), std::get<1>(GetParam()))};
  Mechanism& mechanism = machine.build();
  const MechanismMethodTable& methods = *mechanism.methods;
  Joint& joint = machine.joint("Joint");
};

TEST_P(TreeJoint, StartsAtTheDrawnPoseWithZeroStates) {
  ASSERT_EQ(joint.isReversed != 0, std::get<1>(GetParam()));
  for (const double entry : packed()) EXPECT_NEAR(entry, 0, 1e-15);

  // No state has been unpacked yet.
  methods.positionSweepMethod(mechanism);
  for (int i = 0; i < 3; ++i) EXPECT_LT(norm(joint.data->rotation.columns[i] - Matrix3::identity().columns[i]), 1e-14);
  EXPECT_LT(norm(joint.data->referencePoint() - drawnReferencePoint(joint)), 1e-14);
}

TEST_P(TreeJoint, VelocitiesAreTheRatesOfThePose) {
  const std::vector<double> state = skewState();
  const Sample before = after(state, -kStep);
  const Sample later = after(state, kStep);
  // This sample comes last because the checks below read the twist, the subspace rates and the
  // velocities straight from the joint, which must then stand at the undisplaced state.
  const Sample now = after(state, 0);

  const std::vector<double> again = packed();
  for (std::size_t i = 0; i < state.size(); ++i) EXPECT_NEAR(again[i], state[i], 1e-14) << "state " << i;

  const Motion<3>& twist = joint.algebra->bodyTwist;
  EXPECT_LT(miss(twist.linear, before.point, later.point), kTolerance);
  for (int i = 0; i < 3; ++i) {
    // A column of a rotation matrix is a vector fixed in the body, so it changes at the angular
    // velocity crossed with itself.
    const Vector3 rate = cross(twist.angular, now.rotation.columns[i]);
    EXPECT_LT(miss(rate, before.rotation.columns[i], later.rotation.columns[i]), kTolerance);
  }
  for (int i = 0; i < joint.info->velocityCount; ++i) {
    const Motion<3>& rate = joint.algebra->motionSubspaceRate[i];
    EXPECT_LT(miss(rate.angular, before.subspace[i].angular, later.subspace[i].angular), kTolerance) << i;
    EXPECT_LT(miss(rate.linear, before.subspace[i].linear, later.subspace[i].linear), kTolerance) << i;
  }

  // The unit rates turn the rates of the positions back into the velocities.
  const JointIndexArrays& lists = *joint.pointer;
  VelocityArray velocities{};
  for (int k = 0; k < lists.freePositions.size(); ++k) {
    const int index = lists.freePositions[k];
    const double rate = (later.positions[index] - before.positions[index]) / (2 * kStep);
    // Loads the unit rates for the k-th free position; they are added up before the next pass
    // loads others.
    joint.methods->loadArray(joint, k);
    for (int f = 0; f < lists.freeVelocities.size(); ++f) velocities[f] += rate * joint.algebra->unitRates[f];
  }
  for (int f = 0; f < lists.freeVelocities.size(); ++f) {
    EXPECT_NEAR(velocities[f], joint.data->velocities[lists.freeVelocities[f]], kTolerance) << f;
  }
}

auto bothWays(const std::vector<test::JointKind>& kinds) {
  return ::testing::Combine(::testing::ValuesIn(kinds), ::testing::Bool());
}

// The suffix keeps the two directions of one kind apart, as test names within a suite must differ.
std::string nameOf(const ::testing::TestParamInfo<TreeJoint::ParamType>& info) {
  return std::get<0>(info.param).name + (std::get<1>(info.param) ? "Reversed" : "");
}

INSTANTIATE_TEST_SUITE_P(Primitives, TreeJoint, bothWays(test::primitiveJointKinds()), nameOf);
INSTANTIATE_TEST_SUITE_P(Connectors, TreeJoint, bothWays(test::connectorKinds()), nameOf);

}  // namespace
}  // namespace dynacore
