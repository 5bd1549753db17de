#include "dynacore/dynacore_common/solver/projection/projections.h"

#include <algorithm>
#include <cmath>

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

bool hasActiveRows(const Mechanism& mechanism) {
  return mechanism.kdata != nullptr && mechanism.kdata->numActiveRows > 0;
}

/// Leaves in `normalMatrix` the pivoted QR of J Jᵀ for the active rows, unless it is there.
void factorNormalMatrix(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  if (work.normalMatrixFactored) return;
  const int m = work.numActiveRows;
  mechanism.methods->generateNormalEquationsMethod(mechanism, work.normalMatrix.data());
  normalMatrixScales(work.normalMatrix.data(), m, work.rowSizes.data(), work.rowScales.data(), work.pivots.data(),
                     false);
  equilibrate(work.normalMatrix.data(), m, work.rowSizes.data());
  qrFactorFree(m, m, work.normalMatrix.data(), work.qrTau.data(), work.pivots.data(), work.qrWork.data());
  work.normalMatrixFactored = true;
}

/// Removes the errors in `rowMultipliers` by the least change of the free velocities or accelerations.
void removeErrors(Mechanism& mechanism, VelocityArray JointKinematics::* coordinates) {
  double* errors = mechanism.kdata->rowMultipliers.data();
  double* change = mechanism.kdata->coordinateCorrection.data();
  solveNormalEquations(mechanism, errors);
  mechanism.methods->operateReducedJacobianTranspMethod(mechanism, errors, change, Rows::Active);
  addToFreeRates(mechanism, coordinates, -1, change);
}

/// Whether a pivot of the factored J Jᵀ lies nearer the rounding of its rows than their own size, on a logarithmic
/// scale: a hold that is fading, as where the links of a four-bar fold onto one line. An error e along such a row, J v
/// lacking a rank there, asks a change of about e / σ of the velocities, σ being J's small singular value. Unweighted,
/// that change moves the kinetic energy at first order in its size, by an amount that grows as σ shrinks and that no
/// tolerance bounds; only the correction in the masses' metric leaves it unchanged to first order.
bool hasFadingRow(const KinematicData& work) {
  const int m = work.numActiveRows;
  for (int j = 0; j < m; ++j) {
    if (isFadingPivot(work.normalMatrix[j * (m + 1)], m, work.rowScales[work.pivots[j]])) return true;
  }
  return false;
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
    throw setErrorMsg(
        "Mechanical model acceleration constraints are inconsistent. Check constraints, stiction actuators, and DoFs. "
        "Joint(s) with stiction may have locked at or near kinematic singularity.");
  }
}

}  // namespace

void solveNormalEquations(Mechanism& mechanism, double* b) {
  KinematicData& work = *mechanism.kdata;
  factorNormalMatrix(mechanism);
  qrNormalSolve(work.numActiveRows, work.normalMatrix.data(), b, work.qrTau.data(), work.pivots.data(),
                work.rowScales.data(), work.rowSizes.data());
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
    if (mechanism.data->mode == ANALYSIS_FORWARD_DYNAMICS && hasFadingRow(work)) {
      isPlanar(mechanism) ? correctVelocitiesByMasses<2>(mechanism) : correctVelocitiesByMasses<3>(mechanism);
    } else {
      removeErrors(mechanism, &JointKinematics::velocities);
      methods.velocitySweepMethod(mechanism);
    }
  }
  if (check) checkVelocities(mechanism);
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
