/*
 * Counts the free coordinates and moves values between packed vectors and the joints' own arrays.
 * A packed vector holds free coordinates only, joint after joint, in the order of each joint's
 * index list. A quaternion takes four places among the positions but three among the velocities,
 * so the last two functions convert between its rate and an angular velocity.
 */
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

#include <algorithm>

#include "dynacore/dynacore3d/quaternion.h"

namespace dynacore {

int countFreePositionCoordinates(const Mechanism& mechanism) {
  int count = 0;
  for (const Joint& joint : allJoints(mechanism)) count += joint.pointer->freePositions.size();
  return count;
}

int countQuaternions(const Mechanism& mechanism) {
  int count = 0;
  for (const Joint& joint : allJoints(mechanism)) count += joint.data->hasQuaternion() ? 1 : 0;
  return count;
}

int numberFreeVelocities(const Mechanism& mechanism) {
  int count = 0;
  for (const Joint& joint : allJoints(mechanism)) {
    // Joints with 1, 3 and 2 free velocities get the offsets 0, 1 and 4, and the total is 6.
    joint.algebra->firstFreeVelocity = count;
    count += joint.pointer->freeVelocities.size();
  }
  return count;
}

void addToFreePositions(Mechanism& mechanism, double factor, const double* change) {
  for (const Joint& joint : movingJoints(mechanism)) {
    // Quaternion components change like any other number here, so |q|² can move away from 1.
    for (const int i : joint.pointer->freePositions) joint.data->positions[i] += factor * *change++;
  }
}

void addToFreeRates(Mechanism& mechanism, VelocityArray JointKinematics::* coordinates, double factor,
                    const double* change) {
  for (const Joint& joint : movingJoints(mechanism)) {
    for (const int i : joint.pointer->freeVelocities) (joint.data->*coordinates)[i] += factor * *change++;
  }
}

int freeQuaternionPlace(const Joint& joint) {
  if (!joint.data->hasQuaternion()) return kNoQuaternion;
  const IndexList& free = joint.pointer->freePositions;
  // With free positions {0, 3, 4, 5, 6} and the quaternion at 3, the place is 1. It serves for
  // velocities too, since each earlier coordinate has one of both.
  return static_cast<int>(std::ranges::find(free, joint.data->quaternionIndex) - free.begin());
}

VelocityArray velocitiesFromPositionRates(const Joint& joint, StateCursor& positionRates) {
  const int quaternionPlace = freeQuaternionPlace(joint);
  VelocityArray velocities{};
  for (int f = 0; f < joint.pointer->freeVelocities.size();) {
    if (f == quaternionPlace) {
      // The cursor moves on by four while f moves by three: a slide followed by a quaternion reads
      // five rates and gives four velocities, packed by free place rather than by coordinate
      // index.
      angularVelocity(joint.data->quaternion(), positionRates.read<4>()).copyTo(&velocities[f]);
      f += 3;
    } else {
      velocities[f++] = positionRates.read();
    }
  }
  return velocities;
}

// The inverse of velocitiesFromPositionRates, taking velocities packed in the same way.
void writePositionRates(const Joint& joint, const VelocityArray& freeVelocities, OutputCursor& positionRates) {
  const int quaternionPlace = freeQuaternionPlace(joint);
  for (int f = 0; f < joint.pointer->freeVelocities.size();) {
    if (f == quaternionPlace) {
      positionRates.write(quaternionRate(joint.data->quaternion(), Vector3::from(&freeVelocities[f])));
      f += 3;
    } else {
      positionRates.write(freeVelocities[f++]);
    }
  }
}

}  // namespace dynacore
