/*
 * Adds small pseudo-random offsets to joint positions, either to the free ones through a
 * correction vector or directly to those of the moving joints. Each call starts its own generator
 * from the same seed, so equal mechanisms get equal offsets. The configuration before the change
 * goes to the caller's buffer.
 */
#include "dynacore/dynacore_common/solver/assembly/perturbation.h"

#include <algorithm>
#include <cstdint>

#include "dynacore/dynacore_common/numerics/random.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/projection/trial_positions.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {
namespace {

constexpr int kSeed = 13;
constexpr double kSize = 1e-4;

/// The same sequence of numbers between 0 and step every time.
class Disturbances {
 public:
  Disturbances() { squareModulo(kSeed, state_); }
  double next(double step = kSize) { return uniformRandom(state_) * step; }

 private:
  int32_t state_ = 0;
};

/// What a position coordinate does. Joints are disturbed in this order, a weld not at all.
enum class Role { Slides, Turns, QuaternionEntry, Weld };

// A quaternion has four positions but three velocities, so a position behind it reads the subspace
// column one lower: with the quaternion at index 0, position 4 reads column 3. A column with any
// angular part counts as turning, even if it also slides.
Role roleOf(const Joint& joint, int position) {
  int velocity = position;
  if (joint.data->hasQuaternion() && position >= joint.data->quaternionIndex) {
    if (position < joint.data->quaternionIndex + 4) return Role::QuaternionEntry;
    --velocity;
  }
  const Motion<3>& unit = joint.algebra->motionSubspace[velocity];
  if (norm(unit.angular) > 0) return Role::Turns;
  return norm(unit.linear) > 0 ? Role::Slides : Role::Weld;
}

}  // namespace

void perturbFreePositions(Mechanism& mechanism, Buffer<double>& saved) {
  Disturbances disturbances;
  double* step = mechanism.kdata->coordinateCorrection.data();
  std::generate_n(step, countFreePositionCoordinates(mechanism), [&] { return disturbances.next(); });
  stepJointPositions(mechanism, step, saved);
}

void perturbConfiguration(Mechanism& mechanism, Buffer<double>& saved) {
  saveJointPositions(mechanism, saved);
  Disturbances disturbances;
  // A tolerance of 1e-3 gives offsets below 1e-7.
  const double linearStep = mechanism.data->linearAssemblyTolerance * kSize;
  const double angularStep = mechanism.data->angularAssemblyTolerance * kSize;
  for (Joint& joint : movingJoints(mechanism)) {
    double* positions = joint.data->positions.data();
    if (joint.type == JOINT_REVOLUTE_SPHERICAL) {
      // Positions 1 to 3 belong to the quaternion whichever end is the ball; its fourth entry comes next, the angle
      // at the other end last.
      const bool ballFirst = engineOf<RevoluteSphericalJointEngine>(joint).flip != 0;
      for (const int i : {1, 2, 3, ballFirst ? 0 : 4}) positions[i] += disturbances.next();
      positions[ballFirst ? 4 : 0] += disturbances.next(angularStep);
    } else {
      // One pass over the positions per role. The generator hands out its numbers in sequence, so
      // changing the order of the passes changes which coordinate gets which offset.
      const auto disturb = [&](Role role, double step) {
        for (int i = 0; i < joint.info->positionCount; ++i) {
          if (roleOf(joint, i) == role) positions[i] += disturbances.next(step);
        }
      };
      disturb(Role::Slides, linearStep);
      disturb(Role::Turns, angularStep);
      disturb(Role::QuaternionEntry, kSize);
    }
    // The offsets take a quaternion off unit length, so this comes before the sweep that uses the
    // positions.
    joint.methods->normaliseQuaternion(joint);
  }
  mechanism.methods->positionSweepMethod(mechanism);
}

}  // namespace dynacore
