// The disturbances of the assembly's singularity test, against the minimal-standard sequence worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "dynacore/dynacore_common/solver/assembly/perturbation.h"
#include "tests/dynacore/compiled_machine.h"

namespace dynacore {
namespace {

/// The first numbers of the sequence that the seed 13 starts, that is from the state 13² = 169.
std::vector<double> drawsFromSeed13(int count) {
  std::vector<double> draws;
  int64_t state = 169;
  for (int k = 0; k < count; ++k) {
    state = 16807 * state % 2147483647;
    draws.push_back(static_cast<double>(state) / 2147483647);
  }
  return draws;
}

// A revolute-spherical connector draws for its quaternion first, entries 1 to 3 and then the fourth, and for its angle
// last, whichever of its ends is the ball.
TEST(PerturbConfiguration, GivesAConnectorsQuaternionItsNumbersBeforeItsAngle) {
  using namespace test;
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "ball first" : "hinge first");
    Diagram d;
    d.body("Load", 2, diagonal(0.5, 0.6, 0.7), {1.2, -0.4, 0.4})
        .edge("Link", "MasslessRS", reversed ? "Load" : kGround, reversed ? kGround : "Load", {0, 0, 0}, {1, 0.2, 0.3},
              primitives({revolute("R1", kZ), spherical()}));
    CompiledMachine machine(d);
    Mechanism& mechanism = machine.build();
    // A tolerance at which scaling the step and scaling the draw round differently.
    mechanism.data->angularAssemblyTolerance = 1e-4;
    Joint& joint = machine.joint("Link");
    ASSERT_EQ(joint.type, JOINT_REVOLUTE_SPHERICAL);
    const bool ballFirst = engineOf<RevoluteSphericalJointEngine>(joint).flip != 0;
    ASSERT_EQ(ballFirst, reversed);

    const PositionArray before = joint.data->positions;
    Buffer<double> saved(kMaxPositions);
    perturbConfiguration(mechanism, saved);

    const std::vector<double> draws = drawsFromSeed13(5);
    const int angle = ballFirst ? 4 : 0;
    EXPECT_EQ(joint.data->positions[angle], before[angle] + draws[4] * (1e-4 * 1e-4));

    // The moved quaternion is brought back to unit length.
    const int order[] = {1, 2, 3, ballFirst ? 0 : 4};
    double moved[4];
    double length = 0;
    for (int k = 0; k < 4; ++k) {
      moved[k] = before[order[k]] + draws[k] * 1e-4;
      length += moved[k] * moved[k];
    }
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(joint.data->positions[order[k]], moved[k] / std::sqrt(length), 1e-15) << "position " << order[k];
    }
  }
}

}  // namespace
}  // namespace dynacore
