// A mechanism near its operating point, described by independent coordinates alone.
#pragma once

#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// A state here has the tree's c free positions and then their c rates, a quaternion taking four of each. The active
/// rows and the quaternions' lengths make some of them dependent; whenever an independent one moves, they follow to
/// first order, with the Jacobian of the operating point.
class MinimalCoordinates {
 public:
  /// Takes the joints' swept configuration as the operating point. Fails if the rows are not independent there.
  explicit MinimalCoordinates(Mechanism& mechanism);

  int count() const { return count_; }
  const Buffer<int>& independentPositions() const { return positions_.split.independent; }
  const Buffer<int>& independentRates() const { return rates_.split.independent; }
  double nominalPosition(int i) const { return nominalState_[i]; }
  double nominalRate(int i) const { return nominalState_[count_ + i]; }

  // Each of these sets the working state, starting from the operating point. A change has the sign of the block's
  // state, which a reversed joint turns round.
  void movePosition(int i, double change);
  void moveRate(int i, double change);
  void followDrivers();  ///< after their inputs have changed
  void reset();

  /// Writes the working state into the joints, and sweeps.
  void load();

 private:
  /// The dependent positions or rates, with the factored Jacobian of their rows by them.
  struct Dependents {
    Rows rows;
    CoordinateSplit split;
    Buffer<double> factor;
    Buffer<double> tau;
    Buffer<int> pivots;
  };

  void captureNominalState();
  void fillPerturbationSigns();
  int rowCount(Rows rows) const;
  Buffer<double> constraintJacobian(Rows rows) const;
  CoordinateSplit splitByPivoting(Rows rows, Buffer<int> marks) const;
  void checkVelocityRedundancy();
  void factor(Dependents& dependents) const;

  void loadPositionStates();
  void projectDependentPositions();
  void projectDependentRates();
  void removeResidual(Dependents& dependents, double* coordinates);

  Mechanism& mechanism_;
  int count_;
  Dependents positions_{Rows::ActivePosition};
  Dependents rates_{Rows::Active};
  Buffer<double> nominalState_;
  Buffer<double> workingState_;
  Buffer<double> perturbationSigns_;
  Buffer<double> residual_;
};

}  // namespace dynacore
