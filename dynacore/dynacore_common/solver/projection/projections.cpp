#include "dynacore/dynacore_common/solver/projection/projections.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/rows/multipliers.h"
#include "dynacore/dynacore_common/solver/rows/rows.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"
#include "dynacore/dynacore_common/solver/tree/sweeps.h"

namespace dynacore {
namespace {

constexpr double kConsistencyTolerance = 1e-4;
/// The largest share of the kinetic energy that a velocity correction of a run may take: that of a correction a
/// hundredth of the velocities in the masses' metric, more than the error control of any integrator lets through.
constexpr double kLargestCorrectionShare = 1e-4;

constexpr const char* kInconsistentAccelerations =
    "Mechanical model acceleration constraints are inconsistent. Check constraints, stiction actuators, and DoFs. "
    "Joint(s) with stiction may have locked at or near kinematic singularity.";
/// How many binary orders the equilibrating powers of rows whose sizes are alike may span: sizes within about 2^8.
constexpr int kAlikeSizeOrders = 4;

bool hasActiveRows(const Mechanism& mechanism) {
  return mechanism.kdata != nullptr && mechanism.kdata->numActiveRows > 0;
}

/// Whether a pivot of the factored equilibrated J Jᵀ of m rows lies nearer the rounding of its rows than their own
/// size, on a logarithmic scale: a hold that is fading, as where the links of a four-bar fold onto one line. An error e
/// along such a row, J v lacking a rank there, asks a change of about e / σ of the velocities, σ being J's small
/// singular value. Unweighted, that change moves the kinetic energy at first order in its size, by an amount that grows
/// as σ shrinks and that no tolerance bounds; only the correction in the masses' metric leaves it unchanged to first
/// order.
bool hasFadingRow(const KinematicData& work, int m, const double* factor) {
  for (int j = 0; j < m; ++j) {
    if (isFadingPivot(factor[j * (m + 1)], m, work.rowScales[work.pivots[j]])) return true;
  }
  return false;
}

/// Whether the equilibrated S J Jᵀ S of m rows, in `equilibrated`, lies clearly away from losing a row: less twice
/// the fading limit of its largest row scale along its diagonal, it still has a Cholesky factor. Its least eigenvalue,
/// and with it every pivot of its QR factor, then exceeds that limit. Overwrites `equilibrated`; it costs a fraction of
/// a QR factor.
bool isClearlySound(const KinematicData& work, int m, double* equilibrated) {
  double largest = 0;
  for (int i = 0; i < m; ++i) largest = std::max(largest, work.rowScales[i]);
  const double shift = 2 * std::sqrt(kNormalPivotFloor * m) * largest;
  for (int j = 0; j < m; ++j) equilibrated[j * (m + 1)] -= shift;
  return choleskyFactor(equilibrated, m);
}

/// Whether the sizes of m rows lie within a few binary orders of one another, as those of rows in one unit do. Their
/// equilibration then only moves the rounding: J Jᵀ's own factor is as accurate. Rows of units far apart need it.
bool haveAlikeSizes(const KinematicData& work, int m) {
  int least = 0, most = 0;
  for (int i = 0; i < m; ++i) {
    const int exponent = std::ilogb(equilibratingPower(work.rowSizes[i]));
    least = i == 0 ? exponent : std::min(least, exponent);
    most = i == 0 ? exponent : std::max(most, exponent);
  }
  return most - least <= kAlikeSizeOrders;
}

/// Leaves in `normalMatrix` the pivoted QR of J Jᵀ for the active rows, unless it is there. Its rank is decided on the
/// equilibrated S J Jᵀ S, each row in its own unit. Where that keeps every row and the rows' sizes are alike, J Jᵀ
/// itself is factored in its place: the solution is the same, and it rounds as it always has.
void factorNormalMatrix(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  if (work.normalMatrixFactored) return;
  const int m = work.numActiveRows;
  double* matrix = work.normalMatrix.data();
  double* equilibrated = work.rowLoads.data();  // free once the matrix is built
  const auto copyEquilibrated = [&] {
    std::copy_n(matrix, m * m, equilibrated);
    equilibrate(equilibrated, m, work.rowSizes.data());
  };
  mechanism.methods->generateNormalEquationsMethod(mechanism, matrix);
  normalMatrixScales(matrix, m, work.rowSizes.data(), work.rowScales.data(), work.pivots.data(), false);
  work.normalMatrixFactored = true;
  work.normalRowFading = work.normalMatrixEquilibrated = false;
  const auto factorItself = [&] {
    qrFactorFree(m, m, matrix, work.qrTau.data(), work.pivots.data(), work.qrWork.data());
  };

  // Where S J Jᵀ S is clearly sound, every row holds without its QR factor to say so.
  const bool alike = haveAlikeSizes(work, m);
  if (alike) {
    copyEquilibrated();
    if (isClearlySound(work, m, equilibrated)) return factorItself();
  }
  copyEquilibrated();
  qrFactorFree(m, m, equilibrated, work.qrTau.data(), work.pivots.data(), work.qrWork.data());
  work.normalRowFading = hasFadingRow(work, m, equilibrated);
  if (alike && holdsEveryPivot(m, equilibrated, work.pivots.data(), work.rowScales.data())) return factorItself();
  work.normalMatrixEquilibrated = true;
  std::copy_n(equilibrated, m * m, matrix);
}

/// Removes the errors in `rowMultipliers` by the least change of the free velocities or accelerations.
void removeErrors(Mechanism& mechanism, VelocityArray JointKinematics::* coordinates) {
  double* errors = mechanism.kdata->rowMultipliers.data();
  double* change = mechanism.kdata->coordinateCorrection.data();
  solveNormalEquations(mechanism, errors);
  mechanism.methods->operateReducedJacobianTranspMethod(mechanism, errors, change, Rows::Active);
  addToFreeRates(mechanism, coordinates, -1, change);
}

/// Whether the errors of all rows in use, in `rowMultipliers`, are large beside the size of their right-hand sides.
bool isInconsistent(const Mechanism& mechanism, double rhsNorm) {
  const double error = householderVector(mechanism.kdata->rowMultipliers.data(), countRows(mechanism, Rows::InUse));
  return error > kConsistencyTolerance * (rhsNorm + 1);
}

void checkVelocities(Mechanism& mechanism) {
  mechanism.methods->velocityErrorMethod(mechanism, mechanism.kdata->rowMultipliers.data(), Rows::InUse);
  double rhsNorm = 0;
  forEachRow(mechanism, Rows::InUse,
             [&](const Constraint&, const ConstraintRow& row) { rhsNorm = std::hypot(rhsNorm, row.velocityRhs); });
  if (isInconsistent(mechanism, rhsNorm)) {
    throw setErrorMsg(
        "Mechanical model velocity constraints are inconsistent. Check constraints, stiction actuators, and DoFs. "
        "Joint(s) with stiction may have locked at or near kinematic singularity.");
  }
}

template <int Dim>
void checkAccelerations(Mechanism& mechanism) {
  double* errors = mechanism.kdata->rowMultipliers.data();
  sweepAcceleration<Dim>(mechanism);
  accelerationError<Dim>(mechanism, errors, Rows::InUse);

  // The right-hand side is the part of the error that the joints' accelerations do not produce.
  double* rhs = mechanism.kdata->rowResidualCopy.data();
  const int rows = countRows(mechanism, Rows::InUse);
  sweepJointMotions<Dim>(mechanism, &JointKinematics::accelerations);
  gatherRows<Dim>(mechanism, rhs, Rows::InUse);
  for (int i = 0; i < rows; ++i) rhs[i] -= errors[i];

  if (isInconsistent(mechanism, householderVector(rhs, rows))) {
    throw setErrorMsg(kInconsistentAccelerations);
  }
}

}  // namespace

void solveNormalEquations(Mechanism& mechanism, double* b) {
  KinematicData& work = *mechanism.kdata;
  factorNormalMatrix(mechanism);
  if (work.normalMatrixEquilibrated) {
    qrNormalSolve(work.numActiveRows, work.normalMatrix.data(), b, work.qrTau.data(), work.pivots.data(),
                  work.rowScales.data(), work.rowSizes.data());
  } else {
    qrSquareSolve(work.numActiveRows, work.normalMatrix.data(), b, work.qrTau.data(), work.pivots.data());
  }
}

void projectVelocity(Mechanism& mechanism, bool check) {
  const MechanismMethodTable& methods = *mechanism.methods;
  methods.velocitySweepMethod(mechanism);
  if (!hasActiveRows(mechanism)) return;

  KinematicData& work = *mechanism.kdata;
  methods.setVelocityConstraintMethod(mechanism);
  work.normalMatrixFactored = false;
  methods.velocityErrorMethod(mechanism, work.rowMultipliers.data(), Rows::Active);
  if (householderVector(work.rowMultipliers.data(), work.numActiveRows) > 0) {
    factorNormalMatrix(mechanism);
    const bool byMasses =
        mechanism.data->mode == ANALYSIS_FORWARD_DYNAMICS && work.normalRowFading &&
        (isPlanar(mechanism) ? correctVelocitiesByMasses<2>(mechanism) : correctVelocitiesByMasses<3>(mechanism));
    if (!byMasses) {
      removeErrors(mechanism, &JointKinematics::velocities);
      methods.velocitySweepMethod(mechanism);
    }
  }
  if (check) checkVelocities(mechanism);
}

void checkVelocityCorrection(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  const bool byQr = std::exchange(work.loadsByQr, false);
  const double taken = std::exchange(work.correctionEnergy, 0.0);
  if (byQr && taken > kLargestCorrectionShare * (work.correctedEnergy + taken)) {
    throw setErrorMsg(kInconsistentAccelerations);
  }
}

template <int Dim>
void projectAcceleration(Mechanism& mechanism, bool check) {
  if (!hasActiveRows(mechanism)) return;
  sweepAcceleration<Dim>(mechanism);
  accelerationError<Dim>(mechanism, mechanism.kdata->rowMultipliers.data(), Rows::Active);
  removeErrors(mechanism, &JointKinematics::accelerations);
  if (check) checkAccelerations<Dim>(mechanism);
}

template void projectAcceleration<2>(Mechanism&, bool);
template void projectAcceleration<3>(Mechanism&, bool);

}  // namespace dynacore
