#include "dynacore/dynacore_common/solver/events/lock_mobility.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ranges>
#include <unordered_map>
#include <vector>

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

/// Moves every coordinate, driven ones too, on at its velocity for `time`.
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

/// The outermost joint with velocities on the way from a joint to the world: the masses couple no two trees that hang
/// from the fixed bodies.
const Joint* treeOf(const Joint& joint) {
  const Joint* top = &joint;
  for (const Joint* up = joint.pred; !isWorld(*up); up = up->pred) {
    if (up->info->velocityCount > 0) top = up;
  }
  return top;
}

int rootOf(std::vector<int>& parent, int c) {
  while (parent[c] != c) c = parent[c] = parent[parent[c]];
  return c;
}

/// Marks the free coordinates that the lock's row G reaches through the masses and the other rows: those of the trees
/// that it moves, and of every row that touches them, over and over. The rest of the machine moves apart from them,
/// with masses and rows of its own, so that μ is the same over these coordinates alone. Gives their count.
int coordinatesReached(const Mechanism& mechanism, const double* lockRow, const double* otherRows, int free, int others,
                       std::vector<char>& reached) {
  std::vector<int> parent(free);
  for (int c = 0; c < free; ++c) parent[c] = c;
  const auto join = [&](int c, int d) { parent[rootOf(parent, c)] = rootOf(parent, d); };
  std::unordered_map<const Joint*, int> treeCoordinate;
  for (const Joint& joint : movingJoints(mechanism)) {
    const int first = joint.algebra->firstFreeVelocity;
    const int count = joint.pointer->freeVelocities.size();
    if (count == 0) continue;
    const int tree = treeCoordinate.try_emplace(treeOf(joint), first).first->second;
    for (int c = first; c < first + count; ++c) join(c, tree);
  }
  const auto joinNonzeros = [&](const double* row) {
    const double* first = std::find_if(row, row + free, [](double x) { return x != 0; });
    for (const double* entry = first; entry < row + free; ++entry) {
      if (*entry != 0) join(static_cast<int>(entry - row), static_cast<int>(first - row));
    }
    return first == row + free ? -1 : static_cast<int>(first - row);
  };
  for (int r = 0; r < others; ++r) joinNonzeros(otherRows + r * free);
  const int lock = joinNonzeros(lockRow);
  reached.assign(free, 0);
  if (lock < 0) return 0;
  int count = 0;
  for (int c = 0; c < free; ++c) {
    reached[c] = static_cast<char>(rootOf(parent, c) == rootOf(parent, lock));
    count += reached[c];
  }
  return count;
}

/// Keeps the marked entries of an array, packed from its start.
void keepMarked(double* entries, const std::vector<char>& marked) {
  double* to = entries;
  for (std::size_t c = 0; c < marked.size(); ++c) {
    if (marked[c]) *to++ = entries[c];
  }
}

/// μ at the current pose, with the number of motions that the other rows leave the coordinates that the row reaches.
struct Mobility {
  double value = 0;
  int motions = 0;
};

template <int Dim>
Mobility mobilityAndMotionsHere(Mechanism& mechanism, LockRow row) {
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
  if (row.alone) others = 0;

  // Only the coordinates that the lock reaches count, and the rows that touch them, each packed to those coordinates.
  std::vector<char> reached;
  const int size = coordinatesReached(mechanism, lockRow, jacobian, free, others, reached);
  if (size == 0) return {};
  int touching = 0;
  for (int r = 0; r < others; ++r) {
    double* column = jacobian + r * free;
    const bool touches =
        std::ranges::any_of(std::views::iota(0, free), [&](int c) { return reached[c] && column[c] != 0; });
    if (!touches) continue;
    keepMarked(column, reached);
    double* packed = jacobian + touching++ * size;
    if (packed != column) std::copy_n(column, size, packed);
  }
  keepMarked(lockRow, reached);
  others = touching;

  // Z: the last columns of the orthogonal factor of Jᵀ, beyond its rank.
  int rank = 0;
  if (others > 0) {
    qrFactorFree(size, others, jacobian, work.qrTau.data(), work.pivots.data(), work.qrWork.data());
    rank = rankFromR(jacobian, size, others);
  }
  const int motions = size - rank;
  if (motions == 0) return {};
  const int reflectors = std::min(size, others);
  for (int c = 0; c < motions; ++c) {
    double* column = basis + c * size;
    std::fill_n(column, size, 0.0);
    column[rank + c] = 1;
    if (reflectors > 0) applyHouseholderBack(size, reflectors, jacobian, work.qrTau.data(), column);
    g[c] = dotOf(lockRow, column, size);
  }

  // K = Zᵀ M Z, and μ = g K⁻¹ gᵀ; M works on every free coordinate, those not reached at rest.
  double* inertia = basis + motions * size;
  std::fill_n(z, free, 0.0);
  for (int c = 0; c < motions; ++c) {
    const double* column = basis + c * size;
    for (int f = 0, k = 0; f < free; ++f) {
      if (reached[f]) z[f] = column[k++];
    }
    massTimes<Dim>(mechanism, z, w);
    keepMarked(w, reached);
    for (int d = 0; d < motions; ++d) inertia[d + c * motions] = dotOf(basis + d * size, w, size);
  }
  if (!choleskyFactor(inertia, motions)) return {std::numeric_limits<double>::quiet_NaN(), motions};
  std::copy_n(g, motions, z);
  choleskySolve(inertia, z, motions);
  return {dotOf(g, z, motions), motions};
}

template <int Dim>
double mobilityHere(Mechanism& mechanism, LockRow row) {
  return mobilityAndMotionsHere<Dim>(mechanism, row).value;
}

/// μ at a pose that `place` moves the tree joints to from the current one, which comes back after.
template <int Dim, class Place>
double mobilityAt(Mechanism& mechanism, LockRow row, Place place) {
  const TrialScope trial(mechanism);
  Buffer<double>& saved = mechanism.kdata->lockPositions;
  saveJointPositions(mechanism, saved);
  place();
  scaleQuaternions(mechanism);
  positionSweep<Dim>(mechanism);
  const double moved = mobilityHere<Dim>(mechanism, row);
  restoreJointPositions(mechanism, saved);
  return moved;
}

/// Brings back the sweeps and the velocities that the rows and the bodies had before μ was found.
double leavingTheMotionAsItWas(Mechanism& mechanism, double mobility) {
  const MechanismMethodTable& methods = *mechanism.methods;
  methods.velocitySweepMethod(mechanism);
  methods.setVelocityConstraintMethod(mechanism);
  if (methods.dynamicSweepMethod) methods.dynamicSweepMethod(mechanism);
  return mobility;
}

template <int Dim>
double mobility(Mechanism& mechanism, LockRow row, double time) {
  if (time == 0) return mobilityHere<Dim>(mechanism, row);
  return mobilityAt<Dim>(mechanism, row, [&] { moveAlong(mechanism, time); });
}

template <int Dim>
double mobilityBetween(Mechanism& mechanism, LockRow row, const Buffer<double>& from, double share) {
  return mobilityAt<Dim>(mechanism, row, [&] {
    const double* start = from.data();
    for (const Joint& joint : movingJoints(mechanism)) {
      for (int p = 0; p < joint.info->positionCount; ++p, ++start) {
        double& position = joint.data->positions[p];
        position = *start + share * (position - *start);
      }
    }
  });
}

}  // namespace

double lockMobility(Mechanism& mechanism, LockRow row, double time) {
  return leavingTheMotionAsItWas(
      mechanism, isPlanar(mechanism) ? mobility<2>(mechanism, row, time) : mobility<3>(mechanism, row, time));
}

int motionsBesideLock(Mechanism& mechanism, LockRow row) {
  const int motions = isPlanar(mechanism) ? mobilityAndMotionsHere<2>(mechanism, row).motions
                                          : mobilityAndMotionsHere<3>(mechanism, row).motions;
  leavingTheMotionAsItWas(mechanism, 0);
  return motions;
}

double lockMobilityBetween(Mechanism& mechanism, LockRow row, const Buffer<double>& from, double share) {
  return leavingTheMotionAsItWas(mechanism, isPlanar(mechanism) ? mobilityBetween<2>(mechanism, row, from, share)
                                                                : mobilityBetween<3>(mechanism, row, from, share));
}

}  // namespace dynacore
