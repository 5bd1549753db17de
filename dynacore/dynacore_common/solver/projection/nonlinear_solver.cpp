// Powell's dogleg trust-region method for f(x) = 0, with m position rows f and n >= m free positions x. The Jacobian is
// factored afresh as Jᵀ = Q R wherever a step has moved the positions, which gives the Newton step of least norm.
#include "dynacore/dynacore_common/solver/projection/nonlinear_solver.h"

#include <algorithm>
#include <cmath>

#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/projection/trial_positions.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {
namespace {

constexpr int kMaxIterations = 50;
constexpr int kMaxSlowIterations = 10;     ///< in a row
constexpr double kSlowReduction = 0.001;   ///< of |f|², relative
constexpr double kAcceptableRatio = 1e-4;  ///< of the actual to the predicted reduction
constexpr int kMaxKeptFactorIterations = 40;

double square(double x) { return x * x; }

double freeCoordinateNorm(const Mechanism& mechanism) {
  double sum = 0;
  for (const Joint& joint : movingJoints(mechanism)) {
    for (const int i : joint.pointer->freePositions) sum += square(joint.data->positions[i]);
  }
  return std::sqrt(sum);
}

/// How far a step may go: as far as the linear model has proved good.
struct TrustRegion {
  double radius = 0;
  int successes = 0;  ///< in a row; 0 after a poor step

  /// Takes in a step's length and the ratio of the reduction that it brought to the predicted one.
  void update(double length, double ratio) {
    if (ratio < 0.1) {
      successes = 0;
      radius *= 0.5;
      return;
    }
    if (++successes >= 2 || ratio >= 0.5) radius = std::max(radius, 2 * length);
    if (std::abs(ratio - 1) <= 0.1) radius = 2 * length;
  }
};

/// The linear model f + J step about the current positions, and the steps that it suggests. It works in the buffers of
/// the work record.
class LinearModel {
 public:
  LinearModel(Mechanism& mechanism, int rows, int unknowns)
      : LinearModel(mechanism, rows, unknowns, mechanism.kdata->massNormalMatrix, mechanism.kdata->qrTau) {}

  /// One whose factor of Jᵀ goes into `factors` and `tau`.
  LinearModel(Mechanism& mechanism, int rows, int unknowns, Buffer<double>& factors, Buffer<double>& tau)
      : mechanism_(mechanism),
        work_(*mechanism.kdata),
        m_(rows),
        n_(unknowns),
        residual_(work_.rowMultipliers.data()),
        step_(work_.coordinateCorrection.data()),
        factors_(factors.data()),
        tau_(tau.data()),
        product_(work_.rowProduct.data()) {}

  const double* step() const { return step_; }
  double stepLength() const { return householderVector(step_, n_); }

  /// Evaluates and factors J, and sets the step to Newton's. Returns whether J is ill-conditioned, so that the step
  /// had to be regularised.
  bool factorConstraintJacobian() {
    // Factor Jᵀ without exchanging columns.
    double* scratch = work_.normalMatrix.data();
    work_.normalMatrixFactored = false;
    mechanism_.methods->setVelocityConstraintMethod(mechanism_);
    mechanism_.methods->constructJacobianMethod(mechanism_, scratch, true, Rows::ActivePosition);
    for (int i = 0; i < m_; ++i) {
      for (int j = 0; j < n_; ++j) factors_[j + i * n_] = scratch[i + j * m_];
    }
    std::fill_n(work_.pivots.begin(), m_, kPivotFirst);
    qrFactorPivot(n_, m_, factors_, tau_, work_.pivots.data(), work_.qrWork.data());

    // R has the condition of J.
    copyR();
    const double norm = matrixNormForCondition(scratch, m_, m_, true);
    ill_ = !(estimateConditionNumber(scratch, work_.qrWork.data(), m_, norm) > mechanism_.data->sqrtEps);
    setNewtonStep();
    return ill_;
  }

  /// Sets the step to Newton's again on the factor made last, where the positions are back where it was made: a step
  /// that was not taken leaves J as it was. Returns what `factorConstraintJacobian` returned.
  bool repeatNewtonStep() {
    work_.normalMatrixFactored = false;
    mechanism_.methods->setVelocityConstraintMethod(mechanism_);
    copyR();
    setNewtonStep();
    return ill_;
  }

  /// Replaces a Newton step that is longer than `radius` by the point at that distance on the path that runs down the
  /// gradient to the model's minimum there, and on to the Newton point.
  void bendStep(double radius, double residualNorm) {
    const double newtonLength = stepLength();
    double* gradient = work_.gradient.data();
    multiplyResidualByR(product_);
    std::copy_n(product_, m_, gradient);
    multiplyByQ(gradient);
    const double slope = householderVector(gradient, n_);
    if (slope == 0) return blend(radius / newtonLength, 0);

    // The distance to the minimum along the gradient, with the curvature of the model that gave the step.
    multiplyByLatestFactorTransposed(product_);
    const double descent = slope / square(householderVector(product_, m_) / slope);
    if (descent >= radius) return blend(0, radius / slope);

    // Where the second leg leaves the region.
    const double u = radius / newtonLength;
    const double v = descent / radius;
    const double w = (residualNorm / slope) * (residualNorm / newtonLength) * v;
    const double share = u * (1 - v * v) / (w - u * v * v + std::sqrt(square(w - u) + (1 - u * u) * (1 - v * v)));
    blend(share, (1 - share) * descent / slope);
  }

  /// |f + J step|
  double predictedResidualNorm() {
    applyJacobian(step_);
    for (int i = 0; i < m_; ++i) product_[i] += residual_[i];
    return householderVector(product_, m_);
  }

 private:
  double R(int i, int j) const { return factors_[i + j * n_]; }

  /// Into `normalMatrix`, where the steps look for it.
  void copyR() {
    double* scratch = work_.normalMatrix.data();
    for (int j = 0; j < m_; ++j) std::copy_n(factors_ + j * n_, m_, scratch + j * m_);
  }

  void setNewtonStep() {
    if (ill_) {
      solveRegularised();
    } else {
      qrSolveWithRank(m_, n_, residual_, step_, factors_, tau_, nullptr);
    }
    for (int j = 0; j < n_; ++j) step_[j] = -step_[j];
  }

  void multiplyResidualByR(double* out) const {
    for (int i = 0; i < m_; ++i) {
      out[i] = 0;
      for (int j = i; j < m_; ++j) out[i] += R(i, j) * residual_[j];
    }
  }

  /// x = Tᵀ x in place, T being the triangle in `normalMatrix`: R, or after a regularised step the Cholesky factor of
  /// R Rᵀ + μ. With T = R, Tᵀ R f is J times the gradient Jᵀ f.
  void multiplyByLatestFactorTransposed(double* x) const {
    const double* T = work_.normalMatrix.data();
    for (int i = m_ - 1; i >= 0; --i) {
      double sum = 0;
      for (int j = 0; j <= i; ++j) sum += T[j + i * m_] * x[j];
      x[i] = sum;
    }
  }

  /// Turns m entries into the n of Q (x, 0).
  void multiplyByQ(double* x) const {
    std::fill(x + m_, x + n_, 0.0);
    applyHouseholderBack(n_, m_, factors_, tau_, x);
  }

  void applyJacobian(const double* x) {
    mechanism_.methods->operateJacobianMethod(mechanism_, product_, x, true, Rows::ActivePosition);
  }

  /// step = (Jᵀ J + μ)⁻¹ Jᵀ f = Q (R Rᵀ + μ)⁻¹ R f. It is 0 where J is.
  void solveRegularised() {
    double* gram = work_.normalMatrix.data();
    for (int j = 0; j < m_; ++j) {
      for (int i = 0; i <= j; ++i) {
        double sum = 0;
        for (int k = j; k < m_; ++k) sum += R(i, k) * R(j, k);
        gram[i + j * m_] = gram[j + i * m_] = sum;
      }
    }
    const double damping = std::sqrt(m_) * mechanism_.data->sqrtEps * matrixNormForCondition(gram, m_, m_, false);
    for (int i = 0; i < m_; ++i) gram[i + i * m_] += damping;

    // With μ > 0, that is unless J is 0, the factor cannot fail.
    multiplyResidualByR(step_);
    static_cast<void>(choleskyFactor(gram, m_));
    choleskySolve(gram, step_, m_);
    multiplyByQ(step_);
  }

  /// step = newton step - downhill gradient
  void blend(double newton, double downhill) {
    for (int j = 0; j < n_; ++j) step_[j] = newton * step_[j] - downhill * work_.gradient[j];
  }

  Mechanism& mechanism_;
  KinematicData& work_;
  int m_;
  int n_;
  const double* residual_;
  double* step_;
  double* factors_;
  double* tau_;
  double* product_;
  bool ill_ = false;  ///< J, where it was factored last
};

/// The share of |f|² that is gone when |f| falls from `before` to `after`; `otherwise` if it does not fall.
double reduction(double before, double after, double otherwise) {
  return after < before ? 1 - square(after / before) : otherwise;
}

double evaluateResidual(Mechanism& mechanism, int rows, Buffer<double>& residual) {
  mechanism.methods->positionErrorMethod(mechanism, residual.data(), true);
  return householderVector(residual.data(), rows);
}

/// The rows and unknowns of the solver at the current configuration, after it has renormalised the quaternions and
/// swept; false where it has nothing to solve.
bool prepareSolve(Mechanism& mechanism, int& rows, int& unknowns) {
  mechanism.methods->scaleQuaternionsMethod(mechanism);
  mechanism.methods->positionSweepMethod(mechanism);
  const KinematicData& work = *mechanism.kdata;
  rows = work.numActivePositionRows + work.numQuaternionRows;
  unknowns = countFreePositionCoordinates(mechanism);
  return work.numActivePositionRows > 0 && rows <= unknowns;
}

bool solveByDogleg(Mechanism& mechanism, int rows, int unknowns, Precision precision) {
  KinematicData& work = *mechanism.kdata;
  const MachineData& settings = *mechanism.data;
  const double relativeTolerance = precision == Precision::Machine ? kRoundoff : settings.rTol;
  const double absoluteTolerance = precision == Precision::Machine ? kEpsilon : settings.aTol;
  const auto evaluateResidual = [&](Buffer<double>& residual) {
    return dynacore::evaluateResidual(mechanism, rows, residual);
  };

  double residualNorm = evaluateResidual(work.rowMultipliers);
  if (residualNorm == 0) return true;
  double positionNorm = freeCoordinateNorm(mechanism);
  TrustRegion region{std::max(1.0, std::sqrt(unknowns) * positionNorm)};
  LinearModel model(mechanism, rows, unknowns);
  bool moved = false;
  bool stayed = false;  // the last step was not taken
  bool converged = false;

  for (int iteration = 0, slow = 0; iteration < kMaxIterations && slow < kMaxSlowIterations; ++iteration) {
    // Take the Newton step, or as much of the dogleg as the region allows. The first steps size the region.
    const bool ill = stayed ? model.repeatNewtonStep() : model.factorConstraintJacobian();
    if (model.stepLength() > region.radius) model.bendStep(region.radius, residualNorm);
    const double length = model.stepLength();
    if (!moved && length < region.radius) region.radius = std::max(length, 0.1 * region.radius);

    // Compare what it brings with what the model promised.
    const double predicted = reduction(residualNorm, model.predictedResidualNorm(), 0);
    stepJointPositions(mechanism, model.step(), work.acceptedPositions);
    const double trialNorm = evaluateResidual(work.trialResidual);
    const double actual = reduction(residualNorm, trialNorm, -1);
    const double ratio = predicted > 0 ? actual / predicted : 0;
    const bool halved = trialNorm <= 0.5 * residualNorm;
    region.update(length, ratio);
    slow = actual >= kSlowReduction ? 0 : slow + 1;

    // Keep it or go back.
    stayed = ratio < kAcceptableRatio;
    if (!stayed) {
      std::copy_n(work.trialResidual.begin(), rows, work.rowMultipliers.begin());
      residualNorm = trialNorm;
      positionNorm = freeCoordinateNorm(mechanism);
      moved = true;
    } else {
      restoreJointPositions(mechanism, work.acceptedPositions);
    }

    // Done when good steps have become short. A small residual is enough only once it has stopped falling fast.
    if (residualNorm == 0) return true;
    const double shortStep = std::max(absoluteTolerance, relativeTolerance * positionNorm);
    if (region.successes > 0 && region.radius <= shortStep) return true;
    converged = residualNorm <= settings.sqrtEps * std::max(1.0, positionNorm);
    if (converged && !halved && !ill) break;

    // Steps that are lost in rounding lead nowhere.
    if (0.1 * std::max(length, 0.1 * region.radius) <= kEpsilon * positionNorm) break;
  }
  return converged;
}

}  // namespace

bool nonlinearSolver(Mechanism& mechanism, Precision precision) {
  int rows = 0;
  int unknowns = 0;
  return prepareSolve(mechanism, rows, unknowns) && solveByDogleg(mechanism, rows, unknowns, precision);
}

bool keepJacobianFactor(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  work.keptFactorRows = 0;
  int rows = 0;
  int unknowns = 0;
  if (!prepareSolve(mechanism, rows, unknowns)) return false;
  evaluateResidual(mechanism, rows, work.rowMultipliers);
  LinearModel model(mechanism, rows, unknowns, work.keptFactors, work.keptTau);
  if (model.factorConstraintJacobian()) return false;
  work.keptFactorRows = rows;
  work.keptFactorUnknowns = unknowns;
  return true;
}

bool solveOnKeptFactor(Mechanism& mechanism, double share, KeptFactorStart start) {
  KinematicData& work = *mechanism.kdata;
  int rows = work.keptFactorRows;
  int unknowns = work.keptFactorUnknowns;
  double residualNorm = 0;
  if (start == KeptFactorStart::WhereMade) {
    // The factor was made on the swept positions here, with the residual that is still in its buffer.
    if (rows == 0) return false;
    residualNorm = householderVector(work.rowMultipliers.data(), rows);
  } else {
    if (!prepareSolve(mechanism, rows, unknowns) || rows != work.keptFactorRows ||
        unknowns != work.keptFactorUnknowns) {
      return false;
    }
    residualNorm = evaluateResidual(mechanism, rows, work.rowMultipliers);
  }
  double* step = work.coordinateCorrection.data();
  double firstLength = 0;
  bool nearEnough = false;  // the last step moved the joints no more than `share` of the first
  work.keptFactorIterations = 0;
  for (int iteration = 0; residualNorm > 0 && !nearEnough && iteration < kMaxKeptFactorIterations; ++iteration) {
    ++work.keptFactorIterations;
    // The step of least norm that the kept linear model gives. It closes the rows ever more slowly as the Jacobian
    // here parts from the kept one: a step that does not halve the residual ends the iteration.
    qrSolveWithRank(rows, unknowns, work.rowMultipliers.data(), step, work.keptFactors.data(), work.keptTau.data(),
                    nullptr);
    double length = 0;
    for (int j = 0; j < unknowns; ++j) {
      step[j] = -step[j];
      length += step[j] * step[j];
    }
    length = std::sqrt(length);
    if (iteration == 0) firstLength = length;
    stepJointPositions(mechanism, step, work.acceptedPositions);
    const double trialNorm = evaluateResidual(mechanism, rows, work.trialResidual);
    if (!(trialNorm < residualNorm)) {
      restoreJointPositions(mechanism, work.acceptedPositions);
      break;
    }
    std::copy_n(work.trialResidual.begin(), rows, work.rowMultipliers.begin());
    const bool halved = trialNorm <= 0.5 * residualNorm;
    residualNorm = trialNorm;
    if (!halved) break;
    nearEnough = length <= share * firstLength;
  }
  // Closed as the solver closes the rows to machine precision, once the residual has stopped falling fast, or as near
  // as was asked.
  return nearEnough || residualNorm <= mechanism.data->sqrtEps * std::max(1.0, freeCoordinateNorm(mechanism));
}

}  // namespace dynacore
