// How freely the closed machine lets a joint's coordinate move, for judging a lock.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// The row that a lock would add: a free coordinate of a tree joint, or one of the active rows, which a lock of a cut
/// joint has among them.
struct LockRow {
  int freeCoordinate = -1;
  int activeRow = -1;
  bool alone = false;  ///< in the tree alone, without the other rows
};

/// The mobility μ of the lock's row in the machine that the other active rows close, at the pose reached from the
/// current one in `time` at the current velocities (the pose itself at 0): the speed along the row that a unit impulse
/// along it gives. The lock would take from the machine the kinetic energy ½ v²/μ. μ = g K⁻¹ gᵀ, where the columns of Z
/// span the motions that the other rows allow, g = G Z for the row G, and K = Zᵀ M Z: at a dead point g fades with the
/// pose, and μ is still resolved from it. Leaves the pose, the sweeps and the velocities as it found them; NaN where
/// the masses give no metric.
double lockMobility(Mechanism& mechanism, LockRow row, double time);

/// How many motions the other active rows leave the coordinates that the lock's row reaches, at the current pose: 0
/// where the loops hold them still whatever the lock does.
int motionsBesideLock(Mechanism& mechanism, LockRow row);

/// μ at the pose `share` of the way from `from`, the positions of the tree joints as `saveJointPositions` keeps them,
/// to the current one, each coordinate on a line. As `lockMobility`, it leaves everything as it found it.
double lockMobilityBetween(Mechanism& mechanism, LockRow row, const Buffer<double>& from, double share);

}  // namespace dynacore
