// Sweeps over the tree that need no inertia: forward kinematics, and the linear maps between joints and bodies.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Places every body from the joints' positions, then brings the constraints' attachments and coordinates up to date.
template <int Dim>
void positionSweep(Mechanism& mechanism);

/// The same for velocities, after `positionSweep`.
template <int Dim>
void velocitySweep(Mechanism& mechanism);

/// The same for accelerations that are known at the joints. Needs `biasAcceleration`, which `dynamicSweep` writes.
template <int Dim>
void sweepAcceleration(Mechanism& mechanism);

/// Brings every quaternion back to unit length.
void scaleQuaternions(Mechanism& mechanism);

/// The load sweep. On entry each joint's `articulatedLoad` is a load on its body; on exit it is the sum over the
/// joint's subtree, and `rates` holds the sum's part along each free coordinate.
template <int Dim>
void treeSweepTipToBase(Mechanism& mechanism);

/// The motion sweep: from `rates` of the free coordinates, each body's motion into its joint's `sweepVector`.
template <int Dim>
void treeSweepBaseToTip(Mechanism& mechanism);

/// The motion sweep for the joints' own velocities or accelerations, driven ones included.
template <int Dim>
void sweepJointMotions(Mechanism& mechanism, VelocityArray JointKinematics::* coordinates);

}  // namespace dynacore
