#include "dynacore/dynacore_common/solver/rows/multipliers.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

/// How a factor of J M⁻¹ Jᵀ in `massNormalMatrix` was made, and for QR, which rows its solve keeps: those that hold in
/// either metric, or only those that may carry a load (see `carriesLoad`).
enum class Factor { Cholesky, PivotedQr, PivotedQrLoadedRows };

/// Whether a row of the m rows of J M⁻¹ Jᵀ may carry a load, given its pivot and scale in the equilibrated factors of
/// J Jᵀ (`plain`, `plainScale`) and of J M⁻¹ Jᵀ (`weighted`, `weightedScale`), and the number `own` of the rows of its
/// constraint. A row that J Jᵀ holds does. One that J Jᵀ does not hold does where the masses' metric holds it against
/// the rank floor of a solve of its constraint's rows alone, and the share of it that J Jᵀ has left, its pivot over its
/// scale, is no less than the masses' share times the fourth root of the rank floor: the square of the cosine with
/// which `normalMatrixScales` joins rows, halfway between the floor and 1 on a logarithmic scale.
///
/// Where a machine comes near a singular pose, as a chain of nearly parallel four-bars beside its flat pose, a row
/// fades alike in both metrics, since it is the joints' geometry that cancels it; its load is what turns the machine
/// through that pose, and without it the velocity corrections would keep the loops closed by taking the kinetic
/// energy. The rank floor grows with the order m, as the rounding of a solve of m rows may; along a chain of loops
/// that fade together it would drop the rows of every loop once the chain is long enough, however far each stands from
/// its singular pose. Across a chain of 10 such loops, 1e-7 of the links' length from the change point, the row's
/// share in the masses' metric stays some 6 times above the floor of its own constraint but dips under the one of all
/// 20 rows. A machine of one loop keeps the floor of all its rows, and with it a loop at its singular pose drops the
/// fading row, whose pivot there is rounding.
///
/// The row along short cranks set far apart fades in J Jᵀ some (r/L)² more than in the masses' metric, r the cranks
/// and L their spacing: beside the bar's long lever arms J Jᵀ sees little of it even away from the dead centre, while
/// the light cranks yield to it. Beside the dead centre its multiplier would be the velocities' error on it over a
/// vanishing pivot, some 1e9 for an error of 1e-8 m/s, and that load would do work on the error at every step; a
/// multiplier that comes and goes between the stages of a step shrinks the step to nothing. The velocity corrections
/// still hold such a row. Both shares are ratios within one metric, and so do not change with the units.
bool carriesLoad(double plain, double plainScale, double weighted, double weightedScale, int m, int own) {
  if (holdsPivot(plain, m, plainScale)) return true;
  if (!holdsPivot(weighted, own, weightedScale)) return false;
  const double lostAlike = std::sqrt(std::sqrt(kNormalPivotFloor * m));
  return std::abs(plain) * weightedScale >= lostAlike * std::abs(weighted) * plainScale;
}

/// The kinetic energy of the bodies when each moves with the `twist` of its joint, taken at its reference point. The
/// inertias in world axes are those of the latest dynamic sweep.
template <int Dim>
double kineticEnergy(const Mechanism& mechanism, Motion<3> JointAlgebra::* twist) {
  double energy = 0;
  for (const auto [joint, body] : movingLinks(mechanism)) {
    const BodyData& data = *body.data;
    const Motion<3> motion = embed(inDim<Dim>(joint.algebra->*twist));
    const double turning = Dim == 3 ? dot(motion.angular, data.referenceInertia * motion.angular)
                                    : data.inertia(2, 2) * motion.angular[2] * motion.angular[2];
    energy += data.mass * (dot(motion.linear, motion.linear) / 2 +
                           dot(motion.linear, cross(motion.angular, data.centreOfMass))) +
              turning / 2;
  }
  return energy;
}

/// Builds J M⁻¹ Jᵀ for `rows` from the latest Jacobian blocks and the joints' articulated quantities.
template <int Dim>
double* buildMassNormalMatrix(Mechanism& mechanism, Rows rows) {
  double* matrix = mechanism.kdata->massNormalMatrix.data();
  buildMatrix<Dim>(mechanism, matrix, rows);
  return matrix;
}

/// Numbers the constraint of each of `rows` in `rowConstraints`, for `normalMatrixScales`.
const int* numberRowConstraints(Mechanism& mechanism, Rows rows) {
  int* numbers = mechanism.kdata->rowConstraints.data();
  const Constraint* previous = nullptr;
  int row = 0;
  int number = -1;
  forEachRow(mechanism, rows, [&](const Constraint& constraint, const ConstraintRow&) {
    if (&constraint != std::exchange(previous, &constraint)) ++number;
    numbers[row++] = number;
  });
  return numbers;
}

/// The pivoted QR of the J M⁻¹ Jᵀ for `rows` in `massNormalMatrix`, with the row scales that its rank test needs and
/// the rows that may carry a load.
template <int Dim>
void qrFactorMassNormalMatrix(Mechanism& mechanism, Rows rows) {
  KinematicData& work = *mechanism.kdata;
  const int n = countRows(mechanism, rows);
  double* matrix = work.massNormalMatrix.data();
  const int* constraintOf = numberRowConstraints(mechanism, rows);
  normalMatrixScales(matrix, n, work.massRowSizes.data(), work.massRowScales.data(), work.massPivots.data(), true,
                     constraintOf);
  equilibrate(matrix, n, work.massRowSizes.data());
  qrFactorFree(n, n, matrix, work.massTau.data(), work.massPivots.data(), work.qrWork.data());

  // In the masses' metric a row that fades, as at a dead centre, and a row that is small only beside the rows of a
  // very light body, whose scale its loop takes, look alike. J Jᵀ knows no masses. Factored with its columns in the
  // same order, each of its pivots says whether that row holds on the joints beyond the rows before it; a row is left
  // out only where it fails both tests, and carries a load only by `carriesLoad`.
  double* plain = work.normalMatrix.data();
  double* ordered = work.rowLoads.data();
  work.normalMatrixFactored = false;
  buildPlainMatrix<Dim>(mechanism, plain, rows);
  normalMatrixScales(plain, n, work.rowSizes.data(), work.rowScales.data(), work.pivots.data(), false, constraintOf);
  equilibrate(plain, n, work.rowSizes.data());
  for (int k = 0; k < n; ++k) std::copy_n(plain + work.massPivots[k] * n, n, ordered + k * n);
  std::fill_n(work.pivots.data(), n, kPivotFirst);
  qrFactorPivot(n, n, ordered, work.qrTau.data(), work.pivots.data(), work.qrWork.data());
  // The rows of one constraint stand together.
  const auto ownRows = [&](int row) {
    int first = row, last = row;
    while (first > 0 && constraintOf[first - 1] == constraintOf[row]) --first;
    while (last + 1 < n && constraintOf[last + 1] == constraintOf[row]) ++last;
    return last - first + 1;
  };
  for (int k = 0; k < n; ++k) {
    const int row = work.massPivots[k];
    work.massRowsHeld[row] = carriesLoad(ordered[k * (n + 1)], work.rowScales[row], matrix[k * (n + 1)],
                                         work.massRowScales[row], n, ownRows(row))
                                 ? 1
                                 : 0;
  }
}

/// Whether J Jᵀ of the active rows, equilibrated and factored by the pivoted QR, has a pivot that fades in its loop
/// (see `isFadingPivot`), as a fading pivot of J M⁻¹ Jᵀ does. Leaves `normalMatrix` free to be factored again.
template <int Dim>
bool plainMatrixHasFadingPivot(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  const int n = work.numActiveRows;
  double* plain = work.normalMatrix.data();
  work.normalMatrixFactored = false;
  buildPlainMatrix<Dim>(mechanism, plain, Rows::Active);
  normalMatrixScales(plain, n, work.rowSizes.data(), work.rowScales.data(), work.pivots.data(), false,
                     numberRowConstraints(mechanism, Rows::Active));
  equilibrate(plain, n, work.rowSizes.data());
  qrFactorFree(n, n, plain, work.qrTau.data(), work.pivots.data(), work.qrWork.data());
  for (int j = 0; j < n; ++j) {
    if (isFadingPivot(plain[j * (n + 1)], n, work.rowScales[work.pivots[j]])) return true;
  }
  return false;
}

/// Whether a pivot of the Cholesky factor of J M⁻¹ Jᵀ for the active rows, in `massNormalMatrix`, fades in its loop,
/// whose scales `normalMatrixScales` found before the factor and whose diagonal `massDiagonal` keeps. The sizes are
/// lowered where the joints yield (see `tightenMassRowSizes`) only when the plain ones find a pivot fading, which a
/// long chain's far rows make them do at an ordinary pose.
template <int Dim>
bool massMatrixHasFadingPivot(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  const int n = work.numActiveRows;
  const double* factor = work.massNormalMatrix.data();
  if (!hasFadingPivot(factor, n, work.massRowScales.data(), work.massRowSizes.data())) return false;
  tightenMassRowSizes<Dim>(mechanism, Rows::Active, work.massDiagonal.data(), work.massRowSizes.data(),
                           work.sizeScratch.data());
  rescaleLoops(work.massDiagonal.data(), n, work.massRowSizes.data(), work.massRowScales.data(),
               work.massPivots.data());
  return hasFadingPivot(factor, n, work.massRowScales.data(), work.massRowSizes.data());
}

/// Refreshes the Jacobian blocks, then builds J M⁻¹ Jᵀ for `rows` and factors it. A Cholesky factor is taken however
/// poor its condition; false when it meets a pivot that is not positive.
template <int Dim>
bool refactorFor(Mechanism& mechanism, Rows rows, Factor factor) {
  setVelocityConstraint<Dim>(mechanism);
  double* matrix = buildMassNormalMatrix<Dim>(mechanism, rows);
  if (factor == Factor::Cholesky) return choleskyFactor(matrix, countRows(mechanism, rows));
  qrFactorMassNormalMatrix<Dim>(mechanism, rows);
  return true;
}

/// Replaces the n errors in `rowMultipliers` by their multipliers. A dependent row's is 0.
void solveForMultipliers(KinematicData& work, int n, Factor factor) {
  if (factor == Factor::Cholesky) {
    choleskySolve(work.massNormalMatrix.data(), work.rowMultipliers.data(), n);
  } else {
    qrNormalSolve(n, work.massNormalMatrix.data(), work.rowMultipliers.data(), work.massTau.data(),
                  work.massPivots.data(), work.massRowScales.data(), work.massRowSizes.data(), work.massRowsHeld.data(),
                  factor == Factor::PivotedQrLoadedRows);
  }
}

/// Leaves in the joints' `rates` the change -M⁻¹ Jᵀ λ that removes the errors in `rowMultipliers` to first order.
template <int Dim>
void applyConstraintCorrection(Mechanism& mechanism, Rows rows, Factor factor) {
  solveForMultipliers(*mechanism.kdata, countRows(mechanism, rows), factor);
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

template <int Dim>
void correctVelocities(Mechanism& mechanism, Factor factor) {
  KinematicData& work = *mechanism.kdata;
  double* errors = work.rowMultipliers.data();
  setVelocityConstraint<Dim>(mechanism);
  velocitySweep<Dim>(mechanism);
  // Each correction takes from the machine the kinetic energy of its own motion, which the bodies' sweep vectors hold.
  work.correctionEnergy = 0;
  for (int pass = 0; pass < kStabilisingPasses; ++pass) {
    velocityError<Dim>(mechanism, errors, Rows::Active);
    applyConstraintCorrection<Dim>(mechanism, Rows::Active, factor);
    work.correctionEnergy += kineticEnergy<Dim>(mechanism, &JointAlgebra::sweepVector);
    updateJointVelocities<Dim>(mechanism);
  }
  work.correctedEnergy = kineticEnergy<Dim>(mechanism, &JointAlgebra::bodyTwist);
}

}  // namespace

template <int Dim>
void lagrange(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  const MachineData& settings = *mechanism.data;
  const int n = work.numActiveRows;
  if (n == 0) {
    // The reactions may date from when there were rows, such as those of a point that has left its curve.
    reconstructForce<Dim>(mechanism, work.rowMultipliers.data());
    return;
  }

  // Cholesky is cheap, but with robust singularity handling only a well-conditioned factor is trusted. With it or
  // without, a factor with a pivot that fades in its loop is refused all the same, and the pivoted QR decides which
  // rows hold: a well-conditioned factor in the masses' metric can still hold a row that J Jᵀ has lost. Where the links
  // of a four-bar lie folded along one line, dividing by a pivot at the rounding turns the multipliers into noise, the
  // steps there shrink to nothing, and one that is accepted throws the machine's energy far off. A pivot just above the
  // rounding is no better: the factor is not pivoted, and the pivot of a row is what is left of it after the rows
  // before it; where those have the smaller diagonal entries, it overstates the least pivot of the matrix by up to
  // their ratio. A fixed step beside a fold, or a slide whose body has its mass centre off its pin, would divide the
  // right-hand side's error along the fading row by such a pivot. A pivot of J M⁻¹ Jᵀ also looks faded beside the rows
  // of a very light body, whose scale its loop takes; the factor is refused only where J Jᵀ, which knows no masses, has
  // a fading pivot too. A loop of links alternately heavy and light would otherwise take the QR at every step.
  setAccelerationConstraints<Dim>(mechanism);
  double* matrix = buildMassNormalMatrix<Dim>(mechanism, Rows::Active);
  normalMatrixScales(matrix, n, work.massRowSizes.data(), work.massRowScales.data(), work.massPivots.data(), true,
                     numberRowConstraints(mechanism, Rows::Active));
  for (int j = 0; j < n; ++j) work.massDiagonal[j] = matrix[j * (n + 1)];
  work.massMatrixFactored =
      choleskyFactor(matrix, n) &&
      !(settings.detectSingularities && isIllConditioned(matrix, work.qrWork.data(), n, settings.sqrtEps)) &&
      !(massMatrixHasFadingPivot<Dim>(mechanism) && plainMatrixHasFadingPivot<Dim>(mechanism));

  // Let the tree go, see how far that breaks each row, and find the loads that prevent it.
  acceleration<Dim>(mechanism, false);
  accelerationError<Dim>(mechanism, work.rowMultipliers.data(), Rows::Active);
  if (!work.massMatrixFactored) {
    buildMassNormalMatrix<Dim>(mechanism, Rows::Active);
    qrFactorMassNormalMatrix<Dim>(mechanism, Rows::Active);
  }
  // The loads act only along the rows that may carry one: a row that fades in J Jᵀ by far more than in the masses'
  // metric has none (see `carriesLoad`).
  solveForMultipliers(work, n, work.massMatrixFactored ? Factor::Cholesky : Factor::PivotedQrLoadedRows);
  work.loadsByQr = work.loadsByQr || !work.massMatrixFactored;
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
  const int positionRows = work.numActivePositionRows;
  const int allRows = work.numActiveRows;
  if (allRows == 0) {
    if (work.numQuaternionRows > 0) mechanism.methods->scaleQuaternionsMethod(mechanism);
    return;
  }

  double* errors = work.rowMultipliers.data();
  const auto correctPositions = [&](Factor factor) {
    for (int pass = 0; pass < kStabilisingPasses; ++pass) {
      positionError(mechanism, errors, false);
      applyConstraintCorrection<Dim>(mechanism, Rows::ActivePosition, factor);
      updateJointPositions<Dim>(mechanism);
    }
  };
  positionSweep<Dim>(mechanism);

  // The factor at hand is that of all active rows. If only some of them constrain positions, those need their own,
  // and all of them need theirs again afterwards. A Cholesky factor that fails hands the rest of the work to QR, which
  // starts the positions over.
  const bool someRowsFree = positionRows < allRows;
  bool choleskyFailed = false;
  if (work.massMatrixFactored) {
    if (positionRows > 0 && someRowsFree) {
      choleskyFailed = !refactorFor<Dim>(mechanism, Rows::ActivePosition, Factor::Cholesky);
      if (!choleskyFailed) {
        correctPositions(Factor::Cholesky);
        choleskyFailed = !refactorFor<Dim>(mechanism, Rows::Active, Factor::Cholesky);
      }
    } else if (positionRows > 0) {
      correctPositions(Factor::Cholesky);
    }
    if (!choleskyFailed) return correctVelocities<Dim>(mechanism, Factor::Cholesky);
  }

  if (positionRows > 0 && (someRowsFree || choleskyFailed)) {
    refactorFor<Dim>(mechanism, Rows::ActivePosition, Factor::PivotedQr);
    correctPositions(Factor::PivotedQr);
    refactorFor<Dim>(mechanism, Rows::Active, Factor::PivotedQr);
  } else if (positionRows > 0) {
    correctPositions(Factor::PivotedQr);
  }
  correctVelocities<Dim>(mechanism, Factor::PivotedQr);
}

/// The velocities are corrected in the masses' metric along every row that either metric holds, as `stabilise` does:
/// a fading row that J Jᵀ drops but the masses hold carries no load in `lagrange`, and only this correction keeps the
/// machine on it.
///
/// Where a loop folds its hold fades in both metrics. A long machine at an ordinary pose may have a pivot of J Jᵀ that
/// looks faded, since there the rows far out along a chain of joints all but repeat the lever arms of the chain, while
/// in the masses' metric the joints behind them yield and the rows stand apart: there a Cholesky factor of J M⁻¹ Jᵀ
/// with no fading pivot leaves the correction to the unweighted projection, at a fraction of the cost.
template <int Dim>
bool correctVelocitiesByMasses(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  const int n = work.numActiveRows;
  dynamicSweep<Dim>(mechanism);
  ricatti<Dim>(mechanism);
  double* matrix = buildMassNormalMatrix<Dim>(mechanism, Rows::Active);
  normalMatrixScales(matrix, n, work.massRowSizes.data(), work.massRowScales.data(), work.massPivots.data(), true,
                     numberRowConstraints(mechanism, Rows::Active));
  for (int j = 0; j < n; ++j) work.massDiagonal[j] = matrix[j * (n + 1)];
  if (choleskyFactor(matrix, n) && !massMatrixHasFadingPivot<Dim>(mechanism)) return false;
  refactorFor<Dim>(mechanism, Rows::Active, Factor::PivotedQr);
  correctVelocities<Dim>(mechanism, Factor::PivotedQr);
  return true;
}

template void lagrange<2>(Mechanism&);
template void lagrange<3>(Mechanism&);
template void reconstructForce<2>(Mechanism&, const double*);
template void reconstructForce<3>(Mechanism&, const double*);
template void stabilise<2>(Mechanism&);
template void stabilise<3>(Mechanism&);
template bool correctVelocitiesByMasses<2>(Mechanism&);
template bool correctVelocitiesByMasses<3>(Mechanism&);

}  // namespace dynacore
