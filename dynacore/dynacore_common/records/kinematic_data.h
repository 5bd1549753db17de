// The work record that the constraint solvers share.
#pragma once

#include <limits>

#include "dynacore/dynacore_common/numerics/vector.h"
#include "dynacore/dynacore_common/records/memory.h"

namespace dynacore {

/// The coordinates that the rows determine in a linearization, one for each row, and the others. Both lists ascend.
struct CoordinateSplit {
  Buffer<int> dependent;
  Buffer<int> independent;
};

/// Mechanism.kdata; it exists with constraints and in kinematics. With n position coordinates, and m rows counting
/// one for each quaternion, row vectors have m entries, coordinate vectors n, the pivot and QR arrays max(n, m), and
/// the matrices max(n, m) m.
struct KinematicData {
  int numActiveRows = 0;
  int numActivePositionRows = 0;
  int numQuaternionRows = 0;

  // The mass-weighted normal matrix J M⁻¹ Jᵀ, as the latest dynamics evaluation factored it. The position solver
  // borrows the storage, but never runs between that evaluation and the stabiliser.
  bool massMatrixFactored = false;  ///< by Cholesky; otherwise by pivoted QR
  Buffer<double> massNormalMatrix;
  Buffer<double> massTau;
  Buffer<int> massPivots;
  Buffer<double> massRowSizes;   ///< each row's size in its own unit, by `buildMatrix`
  Buffer<double> massRowScales;  ///< of the QR factor, by `normalMatrixScales`
  Buffer<int> massRowsHeld;      ///< of the QR factor: whether each row may carry a load in `lagrange`
  Buffer<double> massDiagonal;   ///< of J M⁻¹ Jᵀ before its Cholesky factor overwrites it

  // Judging a projection step of a run: whether `lagrange` has taken the pivoted QR since the last one, and the
  // kinetic energy that the step's velocity correction in the masses' metric took and the one that it left.
  bool loadsByQr = false;
  double correctionEnergy = 0;
  double correctedEnergy = 0;

  // The normal matrix J Jᵀ and its pivoted QR. Whoever else writes one of the three arrays clears the flag.
  bool normalMatrixFactored = false;
  Buffer<double> normalMatrix;
  Buffer<double> qrTau;
  Buffer<int> pivots;
  Buffer<double> rowSizes;                ///< each row's size in its own unit, by the builders of J Jᵀ
  Buffer<double> rowScales;               ///< by `normalMatrixScales`
  bool normalMatrixEquilibrated = false;  ///< the factor is of S J Jᵀ S, as some row does not hold; else of J Jᵀ
  bool normalRowFading = false;           ///< a row of the factored J Jᵀ is losing its hold

  // Scratch.
  Buffer<double> rowLoads;  ///< a matrix, private to the routines that build Jacobians and normal matrices
  Buffer<double> qrWork;
  Buffer<double> rowMultipliers;
  Buffer<double> coordinateCorrection;
  Buffer<int> rowConstraints;  ///< the constraint of each row, numbered in order, for `normalMatrixScales`
  Buffer<double> rowNoise;     ///< the rounding of each row's entries, for two sets of rows, by the row selection
  Buffer<double> sizeScratch;  ///< for twice the rows, by `tightenMassRowSizes`

  // Private to the position solver.
  Buffer<double> rowProduct;
  Buffer<double> trialResidual;
  Buffer<double> gradient;
  Buffer<double> acceptedPositions;
  int keptFactorRows = 0;  ///< of the Jacobian factor that a path keeps across its steps; 0 while none is kept
  int keptFactorUnknowns = 0;
  int keptFactorIterations = 0;  ///< that the last solve on the kept factor took
  Buffer<double> keptFactors;
  Buffer<double> keptTau;

  // Assembly: the position error is the residual less (1 - continuationFactor) rowResidualCopy.
  double continuationFactor = 1;
  Buffer<double> rowResidualCopy;
  Buffer<double> startPositions;    ///< before an attempt or a perturbation
  Buffer<double> reachedPositions;  ///< of the continuation's last successful step
  bool haveRedundantRows = false;
  int initialActiveRows = 0;
  int perturbedActiveRows = 0;

  // Keeping the drawn branch: the first attempt, the configuration that the initial conditions and the motion drivers
  // reach from the drawn one, and the steps of a path; the rotations are those of each tree joint's outboard body.
  Buffer<double> firstAttemptPositions;
  Buffer<double> branchPositions;
  Buffer<double> pathPositions;
  Buffer<double> pathRate;
  Buffer<double> pathGuess;
  Buffer<double> pathStart;
  Buffer<double> pathStartRate;
  Buffer<double> pathSecant;      ///< of a path's last step
  Buffer<double> probePositions;  ///< where a path's first step ends, while the way there is tried halfway
  Buffer<Matrix3> firstAttemptRotations;
  Buffer<Matrix3> pathRotations;
  Buffer<Matrix3> guessRotations;       ///< where a step of a path starts its solve
  Buffer<double> heldConstraintValues;  ///< of the coordinates that cut joints and drivers hold; each has a row
  Buffer<int> firstAttemptRows;         ///< the active rows of the first attempt, constraint by constraint
  bool pathChoosesRows = false;         ///< rather than keep those in use

  // Kinematics: the configuration of the last output, the values that the motion drivers held there, how far they had
  // moved them since the output before, and the rate along that way at its end, or where no way was followed, the
  // secant of the last row, which guesses the next row but is no tangent to start a way on.
  bool haveDrivenRow = false;
  bool haveDrivenRate = false;
  bool drivenRateIsSecant = false;
  double drivenStepAngle = 0;  ///< through which the drivers turned in the last step of that way, or were to turn next
  Buffer<double> drivenRowPositions;
  Buffer<Matrix3> drivenRowRotations;
  Buffer<double> drivenRowRate;
  Buffer<double> drivenValues;
  Buffer<double> drivenTargets;
  Buffer<double> drivenSteps;

  bool illegalMechanismChecked = false;

  /// The event handler's: the velocities of the tree joints before it tries new locks, the positions while it moves
  /// them along the motion, and room for the mobility of a lock (a few coordinate vectors and two square matrices).
  Buffer<double> velocitiesBeforeLocks;
  Buffer<double> lockPositions;
  Buffer<double> lockWork;
  /// The positions of the tree joints when the event block last gave its inputs, at `seenTime`.
  Buffer<double> seenPositions;
  double seenTime = 0;

  // Trimming: the rows for which the residual ports have room.
  int trimPositionRows = 0;
  int trimVelocityRows = 0;

  // Linearization: the first one splits the coordinates for all later ones.
  bool velocityRedundancyChecked = false;
  CoordinateSplit positionSplit;
  CoordinateSplit velocitySplit;
  double lastJacobianTime = -std::numeric_limits<double>::max();
};

}  // namespace dynacore
