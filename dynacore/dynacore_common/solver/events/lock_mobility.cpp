#include "dynacore/dynacore_common/solver/events/lock_mobility.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/cursors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/projection/trial_positions.h"
#include "dynacore/dynacore_common/solver/rows/jacobians.h"
#include "dynacore/dynacore_common/solver/rows/rows.h"
#include "dynacore/dynacore_common/solver/tree/articulated_body.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"
#include "dynacore/dynacore_common/solver/tree/sweeps.h"

namespace dynacore {
namespace {

double dotOf(const double* x, const double* y, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += x[i] * y[i];
  return sum;
}

/// Moves every coordinate, driven ones too, on at its velocity for `time`, and sweeps.
template <int Dim>
void moveAlong(Mechanism& mechanism, double time) {
  for (const Joint& joint : movingJoints(mechanism)) {
    JointKinematics& own = *joint.data;
    const JointIndexArrays& lists = *joint.pointer;
    VelocityArray free{};
    for (int f = 0; f < lists.freeVelocities.size(); ++f) free[f] = own.velocities[lists.freeVelocities[f]];
    PositionArray rates{};
    OutputCursor cursor{rates.data()};
    writePositionRates(joint, free, cursor);
    for (int p = 0; p < lists.freePositions.size(); ++p) own.positions[lists.freePositions[p]] += time * rates[p];
    if (lists.drivenPositions.size() == lists.drivenVelocities.size()) {
      for (int d = 0; d < lists.drivenPositions.size(); ++d) {
        own.positions[lists.drivenPositions[d]] += time * own.velocities[lists.drivenVelocities[d]];
      }
    }
  }
  scaleQuaternions(mechanism);
  positionSweep<Dim>(mechanism);
}

/// w = M z over the free velocities: the loads that the bodies' inertias need for the motion z, carried to the joints.
template <int Dim>
void massTimes(Mechanism& mechanism, const double* z, double* w) {
  for (const Joint& joint : movingJoints(mechanism)) {
    const int count = joint.pointer->freeVelocities.size();
    std::copy_n(z + joint.algebra->firstFreeVelocity, count, joint.algebra->rates.begin());
  }
  treeSweepBaseToTip<Dim>(mechanism);
  for (const auto [joint, body] : movingLinks(mechanism)) {
    joint.algebra->articulatedLoad =
        embed(bodySpatialInertia<Dim>(*body.data) * inDim<Dim>(joint.algebra->sweepVector));
  }
  treeSweepTipToBase<Dim>(mechanism);
  for (const Joint& joint : movingJoints(mechanism)) {
    const int count = joint.pointer->freeVelocities.size();
    std::copy_n(joint.algebra->rates.begin(), count, w + joint.algebra->firstFreeVelocity);
  }
}

/// μ at the current pose.
template <int Dim>
double mobilityHere(Mechanism& mechanism, LockRow row) {
  KinematicData& work = *mechanism.kdata;
  const int free = numberFreeVelocities(mechanism);
  setVelocityConstraint<Dim>(mechanism);
  const int rows = countRows(mechanism, Rows::Active);
  dynamicSweep<Dim>(mechanism);

  // The lock's row G, and the others' Jᵀ, one column for each row.
  double* jacobian = work.normalMatrix.data();
  work.normalMatrixFactored = false;
  transposeJacobian<Dim>(mechanism, jacobian);
  double* lockRow = work.lockWork.data();
  double* z = lockRow + free;
  double* w = z + free;
  double* g = w + free;
  double* basis = g + free;
  std::fill_n(lockRow, free, 0.0);
  int others = rows;
  if (row.activeRow >= 0) {
    std::copy_n(jacobian + row.activeRow * free, free, lockRow);
    std::copy(jacobian + (row.activeRow + 1) * free, jacobian + rows * free, jacobian + row.activeRow * free);
    --others;
  } else {
    lockRow[row.freeCoordinate] = 1;
  }

  // Z: the last columns of the orthogonal factor of Jᵀ, beyond its rank.
  int rank = 0;
  if (others > 0) {
    qrFactorFree(free, others, jacobian, work.qrTau.data(), work.pivots.data(), work.qrWork.data());
    rank = rankFromR(jacobian, free, others);
  }
  const int motions = free - rank;
  if (motions == 0) return 0;
  const int reflectors = std::min(free, others);
  for (int c = 0; c < motions; ++c) {
    double* column = basis + c * free;
    std::fill_n(column, free, 0.0);
    column[rank + c] = 1;
    if (reflectors > 0) applyHouseholderBack(free, reflectors, jacobian, work.qrTau.data(), column);
    g[c] = dotOf(lockRow, column, free);
  }

  // K = Zᵀ M Z, and μ = g K⁻¹ gᵀ.
  double* inertia = basis + motions * free;
  for (int c = 0; c < motions; ++c) {
    std::copy_n(basis + c * free, free, z);
    massTimes<Dim>(mechanism, z, w);
    for (int d = 0; d < motions; ++d) inertia[d + c * motions] = dotOf(basis + d * free, w, free);
  }
  if (!choleskyFactor(inertia, motions)) return std::numeric_limits<double>::quiet_NaN();
  std::copy_n(g, motions, z);
  choleskySolve(inertia, z, motions);
  return dotOf(g, z, motions);
}

template <int Dim>
double mobility(Mechanism& mechanism, LockRow row, double time) {
  if (time == 0) return mobilityHere<Dim>(mechanism, row);
  const TrialScope trial(mechanism);
  Buffer<double>& saved = mechanism.kdata->lockPositions;
  saveJointPositions(mechanism, saved);
  moveAlong<Dim>(mechanism, time);
  const double moved = mobilityHere<Dim>(mechanism, row);
  restoreJointPositions(mechanism, saved);
  return moved;
}

}  // namespace

double lockMobility(Mechanism& mechanism, LockRow row, double time) {
  const double result = isPlanar(mechanism) ? mobility<2>(mechanism, row, time) : mobility<3>(mechanism, row, time);
  const MechanismMethodTable& methods = *mechanism.methods;
  methods.velocitySweepMethod(mechanism);
  methods.setVelocityConstraintMethod(mechanism);
  if (methods.dynamicSweepMethod) methods.dynamicSweepMethod(mechanism);
  return result;
}

}  // namespace dynacore
