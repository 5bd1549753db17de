/*
 * Splits a mechanism's free coordinates into independent and dependent ones at the operating
 * point, and finds consistent states close to it. The constructor records positions and rates,
 * chooses the split by pivoted QR, and factors the dependents' square Jacobian blocks once. After
 * that, a move starts from the recorded state, changes one coordinate or none, and corrects the
 * dependents with those factors. The projections load uncorrected trial states into the joints on
 * the way, so load() must follow a move before the engine is evaluated.
 */
#include "dynacore/dynacore_common/solver/linearization/minimal_coordinates.h"

#include <numerion/hq.h>
#include <algorithm>

#include "dynacore/dynacore3d/quaternion.h"
#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/solver/rows/jacobians.h"
#include "dynacore/dynacore_common/solver/rows/rows.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {
namespace {

/// Pivot marks that keep the coordinates with initial conditions independent: those that are free now, but were driven
/// for the first assembly.
Buffer<int> markKeptCoordinates(const Mechanism& mechanism) {
  Buffer<int> marks;
  for (Joint& joint : movingJoints(mechanism)) {
    // setupMotionArrays rewrites the joint's index arrays, so the running ones are saved here and
    // put back below. The marks follow the running free positions in tree order, one for each
    // column of the Jacobian.
    const JointIndexArrays running = *joint.pointer;
    DofCounts unused;
    joint.methods->setupMotionArrays(joint, unused);
    for (const int i : running.freePositions) {
      marks.push_back(std::ranges::count(joint.pointer->drivenPositions, i) > 0 ? kPivotLast : kPivotFree);
    }
    *joint.pointer = running;
  }
  return marks;
}

}  // namespace

// ---- The operating point ----

MinimalCoordinates::MinimalCoordinates(Mechanism& mechanism)
    : mechanism_(mechanism), count_(countFreePositionCoordinates(mechanism)), residual_(rowCount(Rows::Active)) {
  // With equal counts the independent lists come out empty and only inputs are left to vary; with
  // more rows than coordinates the rank test in splitByPivoting throws.
  if (count_ <= rowCount(Rows::Active)) {
    hqPrintf("Warning: %s \n",
             "Linearization of one of your machines might be trivial. Machine has no independent degrees of freedom. "
             "Examine the mechanical states and check joints, constraints, drivers, and actuators.");
  }
  captureNominalState();
  fillPerturbationSigns();

  mechanism.methods->setVelocityConstraintMethod(mechanism);
  checkVelocityRedundancy();
  factor(positions_);
  factor(rates_);
}

void MinimalCoordinates::captureNominalState() {
  nominalState_.resize(2 * static_cast<std::size_t>(count_));
  OutputCursor positions{nominalState_.data()};
  OutputCursor rates{nominalState_.data() + count_};
  for (const Joint& joint : movingJoints(mechanism_)) {
    for (const int i : joint.pointer->freePositions) positions.write(joint.data->positions[i]);
    const IndexList& free = joint.pointer->freeVelocities;
    VelocityArray velocities{};
    // velocities[f] is the f-th free velocity, not the joint's f-th one. writePositionRates then
    // gives one rate for each free position: three angular velocities of a quaternion joint become
    // four rates.
    for (int f = 0; f < free.size(); ++f) velocities[f] = joint.data->velocities[free[f]];
    writePositionRates(joint, velocities, rates);
  }
}

void MinimalCoordinates::fillPerturbationSigns() {
  for (const Joint& joint : movingJoints(mechanism_)) {
    for (const int i : joint.pointer->freePositions) {
      // Reversing a rotation conjugates its quaternion: the vector part changes sign, and the
      // scalar, stored last, does not.
      const bool isQuaternionScalar = joint.data->hasQuaternion() && i == joint.data->quaternionIndex + 3;
      perturbationSigns_.push_back(joint.isReversed && !isQuaternionScalar ? -1 : 1);
    }
  }
}

int MinimalCoordinates::rowCount(Rows rows) const { return countRows(mechanism_, rows) + countQuaternions(mechanism_); }

Buffer<double> MinimalCoordinates::constraintJacobian(Rows rows) const {
  // A machine without constraints has no such method installed, but may have quaternions.
  Buffer<double> jacobian(static_cast<std::size_t>(rowCount(rows)) * count_);
  (isPlanar(mechanism_) ? constructJacobian<2> : constructJacobian<3>)(mechanism_, jacobian.data(), true, rows);
  return jacobian;
}

/// The dependent coordinates are those whose columns pivoting takes first.
CoordinateSplit MinimalCoordinates::splitByPivoting(Rows rows, Buffer<int> marks) const {
  const int m = rowCount(rows);
  Buffer<double> jacobian = constraintJacobian(rows);
  Buffer<double> tau(count_), scratch(count_);
  // The marks go in as priorities and come back as the column order. With 5 coordinates and 2
  // rows, an order of 3, 0, 4, 1, 2 gives dependents 0 and 3 and independents 1, 2 and 4.
  qrFactorPivot(m, count_, jacobian.data(), tau.data(), marks.data(), scratch.data());
  if (rankFromR(jacobian.data(), m, count_) < m) {
    throw setErrorMsg(
        "Error originates in Mechanical block. Some velocity constraints are found to be linearly dependent "
        "(redundant) when attempting to linearize. Identify and remove redundant constraints.");
  }

  CoordinateSplit split{{marks.begin(), marks.begin() + m}, {marks.begin() + m, marks.end()}};
  std::ranges::sort(split.dependent);
  std::ranges::sort(split.independent);
  return split;
}

void MinimalCoordinates::checkVelocityRedundancy() {
  // An earlier linearization's split holds, so that the results can be compared, while it still fits the rows.
  KinematicData* work = mechanism_.kdata;
  // The sizes must match because factor() needs a square block: 3 rows want exactly 3 dependents.
  // A reused split skips pivoting and its rank test.
  if (work != nullptr && work->velocityRedundancyChecked &&
      std::ssize(work->positionSplit.dependent) == rowCount(positions_.rows) &&
      std::ssize(work->velocitySplit.dependent) == rowCount(rates_.rows)) {
    positions_.split = work->positionSplit;
    rates_.split = work->velocitySplit;
    return;
  }

  // A coordinate whose rate is independent is itself independent.
  rates_.split = splitByPivoting(rates_.rows, markKeptCoordinates(mechanism_));
  // With 6 coordinates, 3 velocity rows and 2 position rows there are 3 independent rates; taking
  // their columns last lets them remain among the 4 independent positions.
  Buffer<int> marks(count_, kPivotFree);
  for (const int i : rates_.split.independent) marks[i] = kPivotLast;
  positions_.split = splitByPivoting(positions_.rows, std::move(marks));

  if (work == nullptr) return;
  work->positionSplit = positions_.split;
  work->velocitySplit = rates_.split;
  work->velocityRedundancyChecked = true;
}

void MinimalCoordinates::factor(Dependents& dependents) const {
  const int m = rowCount(dependents.rows);
  const Buffer<double> jacobian = constraintJacobian(dependents.rows);
  // Gathers whole columns into an m by m block; with m = 3, coordinate 4 supplies values 12 to 14.
  // The insert appends, so each Dependents may be factored only once. removeResidual relies on
  // this column order.
  for (const int i : dependents.split.dependent) {
    dependents.factor.insert(dependents.factor.end(), jacobian.begin() + i * m, jacobian.begin() + (i + 1) * m);
  }
  dependents.tau.resize(m);
  dependents.pivots.resize(m);
  Buffer<double> scratch(m);
  qrFactorFree(m, m, dependents.factor.data(), dependents.tau.data(), dependents.pivots.data(), scratch.data());
}

// ---- States near it ----

void MinimalCoordinates::reset() { workingState_ = nominalState_; }

void MinimalCoordinates::movePosition(int i, double change) {
  reset();
  workingState_[i] += perturbationSigns_[i] * change;
  // Rates come second, as their constraint errors are measured at the corrected positions.
  projectDependentPositions();
  projectDependentRates();
}

void MinimalCoordinates::moveRate(int i, double change) {
  reset();
  workingState_[count_ + i] += perturbationSigns_[i] * change;
  projectDependentRates();
}

void MinimalCoordinates::followDrivers() {
  reset();
  projectDependentPositions();
  projectDependentRates();
}

void MinimalCoordinates::loadPositionStates() {
  StateCursor positions{workingState_.data()};
  for (const Joint& joint : movingJoints(mechanism_)) {
    // Driven positions are not touched here: they keep what the motion inputs gave them.
    for (const int i : joint.pointer->freePositions) joint.data->positions[i] = positions.read();
  }
  mechanism_.methods->positionSweepMethod(mechanism_);
}

void MinimalCoordinates::load() {
  // Positions go first because turning quaternion rates into angular velocities needs the new
  // quaternion.
  loadPositionStates();
  StateCursor rates{workingState_.data() + count_};
  for (const Joint& joint : movingJoints(mechanism_)) {
    const IndexList& free = joint.pointer->freeVelocities;
    const VelocityArray velocities = velocitiesFromPositionRates(joint, rates);
    for (int f = 0; f < free.size(); ++f) joint.data->velocities[free[f]] = velocities[f];
  }
  mechanism_.methods->velocitySweepMethod(mechanism_);
}

void MinimalCoordinates::projectDependentPositions() {
  if (positions_.split.dependent.empty()) return;
  loadPositionStates();
  positionError(mechanism_, residual_.data(), true);
  // A single Newton step with the fixed Jacobian; it is not repeated, so an error of second order
  // in the change remains.
  removeResidual(positions_, workingState_.data());
}

void MinimalCoordinates::projectDependentRates() {
  if (rates_.split.dependent.empty()) return;
  load();
  mechanism_.methods->setVelocityConstraintMethod(mechanism_);
  mechanism_.methods->velocityErrorMethod(mechanism_, residual_.data(), Rows::Active);

  // The joints hold angular velocities, which cannot show a quaternion's rate changing its length.
  OutputCursor quaternionRows{residual_.data() + countRows(mechanism_, Rows::Active)};
  const double* rates = workingState_.data() + count_;
  for (const Joint& joint : movingJoints(mechanism_)) {
    if (joint.data->hasQuaternion()) {
      // This is the time derivative of the squared length: for q = (0, 0, 0, 1) and a scalar rate
      // of 0.1, the row holds 0.2.
      quaternionRows.write(2 * dot(joint.data->quaternion(), Quaternion::from(rates + freeQuaternionPlace(joint))));
    }
    rates += joint.pointer->freePositions.size();
  }
  removeResidual(rates_, workingState_.data() + count_);
}

void MinimalCoordinates::removeResidual(Dependents& dependents, double* coordinates) {
  const int m = static_cast<int>(dependents.split.dependent.size());
  // Solves in place, so residual_ then holds the corrections: an error of 0.02 in a single row
  // with coefficient 2 lowers its coordinate by 0.01.
  qrRankSolve(m, m, dependents.factor.data(), residual_.data(), dependents.tau.data(), dependents.pivots.data());
  for (int r = 0; r < m; ++r) coordinates[dependents.split.dependent[r]] -= residual_[r];
}

}  // namespace dynacore
