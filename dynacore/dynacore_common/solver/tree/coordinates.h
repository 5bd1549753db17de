// The free coordinates of all tree joints as flat vectors: joints in tree order, and within a joint its free list. A
// quaternion has four entries among the positions and three among the velocities.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

int countFreePositionCoordinates(const Mechanism& mechanism);
int countQuaternions(const Mechanism& mechanism);

/// Sets each joint's `firstFreeVelocity` and returns the number of free velocities.
int numberFreeVelocities(const Mechanism& mechanism);

/// Adds factor * change to the free positions.
void addToFreePositions(Mechanism& mechanism, double factor, const double* change);

/// Adds factor * change to the free entries of the joints' velocities or accelerations.
void addToFreeRates(Mechanism& mechanism, VelocityArray JointKinematics::* coordinates, double factor,
                    const double* change);

/// Where a joint's quaternion starts in its list of free positions, and its angular velocity in the free velocities;
/// kNoQuaternion without one.
int freeQuaternionPlace(const Joint& joint);

/// Reads the rates of a joint's free positions and gives its free velocities.
VelocityArray velocitiesFromPositionRates(const Joint& joint, StateCursor& positionRates);

/// Writes the rates of a joint's free positions for these free velocities.
void writePositionRates(const Joint& joint, const VelocityArray& freeVelocities, OutputCursor& positionRates);

}  // namespace dynacore
