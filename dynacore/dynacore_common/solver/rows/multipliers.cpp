#include "dynacore/dynacore_common/solver/rows/multipliers.h"

#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/rows/jacobians.h"
#include "dynacore/dynacore_common/solver/rows/rows.h"
#include "dynacore/dynacore_common/solver/tree/articulated_body.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"
#include "dynacore/dynacore_common/solver/tree/sweeps.h"

namespace dynacore {
namespace {

constexpr int kStabilisingPasses = 2;

/// Builds and factors J M⁻¹ Jᵀ: by Cholesky if that is worth a try and can be trusted, else by pivoted QR.
template <int Dim>
void factorMassNormalMatrix(Mechanism& mechanism, Rows rows, bool tryCholesky) {
  KinematicData& work = *mechanism.kdata;
  const MachineData& settings = *mechanism.data;
  const int n = countRows(mechanism, rows);
  double* matrix = work.massNormalMatrix.data();

  if (tryCholesky) buildMatrix<Dim>(mechanism, matrix, rows);
  work.massMatrixFactored =
      tryCholesky && choleskyFactor(matrix, n) &&
      !(settings.detectSingularities && isIllConditioned(matrix, work.qrWork.data(), n, settings.sqrtEps));
  if (work.massMatrixFactored) return;

  buildMatrix<Dim>(mechanism, matrix, rows);
  qrFactorFree(n, n, matrix, work.massTau.data(), work.massPivots.data(), work.qrWork.data());
}

/// Replaces the n errors in `rowMultipliers` by their multipliers. A dependent row's is 0.
void solveForMultipliers(KinematicData& work, int n) {
  if (work.massMatrixFactored) {
    choleskySolve(work.massNormalMatrix.data(), work.rowMultipliers.data(), n);
  } else {
    qrRankSolve(n, n, work.massNormalMatrix.data(), work.rowMultipliers.data(), work.massTau.data(),
                work.massPivots.data());
  }
}

/// Leaves in the joints' `rates` the change -M⁻¹ Jᵀ λ that removes the errors in `rowMultipliers` to first order.
template <int Dim>
void applyConstraintCorrection(Mechanism& mechanism, Rows rows) {
  solveForMultipliers(*mechanism.kdata, countRows(mechanism, rows));
  for (const Joint& joint : allJoints(mechanism)) joint.algebra->biasForce = {};
  scatterRows<Dim>(mechanism, mechanism.kdata->rowMultipliers.data(), rows, &JointAlgebra::biasForce);
  respondToBiasForces<Dim>(mechanism);
}

template <int Dim>
void updateJointPositions(Mechanism& mechanism) {
  double* change = mechanism.kdata->coordinateCorrection.data();
  OutputCursor cursor{change};
  for (const Joint& joint : movingJoints(mechanism)) writePositionRates(joint, joint.algebra->rates, cursor);
  addToFreePositions(mechanism, 1, change);
  mechanism.methods->scaleQuaternionsMethod(mechanism);
  positionSweep<Dim>(mechanism);
}

template <int Dim>
void updateJointVelocities(Mechanism& mechanism) {
  for (const Joint& joint : movingJoints(mechanism)) {
    const IndexList& free = joint.pointer->freeVelocities;
    for (int f = 0; f < free.size(); ++f) joint.data->velocities[free[f]] += joint.algebra->rates[f];
  }
  velocitySweep<Dim>(mechanism);
}

}  // namespace

template <int Dim>
void lagrange(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  if (work.numActiveRows > 0) {
    setAccelerationConstraints<Dim>(mechanism);
    factorMassNormalMatrix<Dim>(mechanism, Rows::Active, true);

    // Let the tree go, see how far that breaks each row, and find the loads that prevent it.
    acceleration<Dim>(mechanism, false);
    accelerationError<Dim>(mechanism, work.rowMultipliers.data(), Rows::Active);
    solveForMultipliers(work, work.numActiveRows);
  }

  // Without rows this still clears the reactions, which may date from when there were some.
  reconstructForce<Dim>(mechanism, work.rowMultipliers.data());
}

template <int Dim>
void reconstructForce(Mechanism& mechanism, const double* multipliers) {
  scatterRows<Dim>(mechanism, multipliers, Rows::Active, &JointAlgebra::biasForce);
  for (Constraint& constraint : constraints(mechanism)) {
    // A constraint with actuators has just stored their loads as the start of its reactions.
    ConstraintForces& forces = *constraint.input;
    if (!constraint.methods->power) forces.reactionLoad1 = forces.reactionLoad2 = {};
    for (const int index : constraint.equation->activeRows) {
      const ConstraintRow& row = constraint.equation->rows[index];
      const double multiplier = *multipliers++;
      forces.reactionLoad1 -= embed(multiplier * inDim<Dim>(row.jacobian1));
      forces.reactionLoad2 += embed(multiplier * inDim<Dim>(row.jacobian2));
    }
    constraint.methods->computeTorque(constraint);
  }
}

template <int Dim>
void stabilise(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  double* errors = work.rowMultipliers.data();
  mechanism.methods->scaleQuaternionsMethod(mechanism);
  positionSweep<Dim>(mechanism);
  if (work.numActiveRows == 0) return;

  // The factors at hand are those of all active rows. If only some of them constrain positions, those need their own.
  const auto refactorFor = [&](Rows rows) {
    if (work.numActivePositionRows == work.numActiveRows) return;
    setVelocityConstraint<Dim>(mechanism);
    factorMassNormalMatrix<Dim>(mechanism, rows, work.massMatrixFactored);
  };
  if (work.numActivePositionRows > 0) {
    refactorFor(Rows::ActivePosition);
    for (int pass = 0; pass < kStabilisingPasses; ++pass) {
      positionError(mechanism, errors, false);
      applyConstraintCorrection<Dim>(mechanism, Rows::ActivePosition);
      updateJointPositions<Dim>(mechanism);
    }
    refactorFor(Rows::Active);
  }

  velocitySweep<Dim>(mechanism);
  setVelocityConstraint<Dim>(mechanism);
  for (int pass = 0; pass < kStabilisingPasses; ++pass) {
    velocityError<Dim>(mechanism, errors, Rows::Active);
    applyConstraintCorrection<Dim>(mechanism, Rows::Active);
    updateJointVelocities<Dim>(mechanism);
  }
}

template void lagrange<2>(Mechanism&);
template void lagrange<3>(Mechanism&);
template void reconstructForce<2>(Mechanism&, const double*);
template void reconstructForce<3>(Mechanism&, const double*);
template void stabilise<2>(Mechanism&);
template void stabilise<3>(Mechanism&);

}  // namespace dynacore
