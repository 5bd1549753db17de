// The position solver.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Moves the free positions until the active position rows hold and the quaternions have unit length, and leaves the
/// positions swept. Returns whether it converged; failing to is no error.
bool nonlinearSolver(Mechanism& mechanism, Precision precision);

/// Factors the Jacobian of the rows at the current positions, and keeps that factor for `solveOnKeptFactor` at
/// configurations near here. Returns whether it is kept: not where there is nothing to solve, nor where the Jacobian
/// is ill-conditioned.
bool keepJacobianFactor(Mechanism& mechanism);

/// Newton's iteration from the current positions with the kept factor in place of the Jacobian, while each step halves
/// the residual. Returns whether that closed the rows as `nonlinearSolver` does to machine precision; the positions are
/// where it got, swept.
bool solveOnKeptFactor(Mechanism& mechanism);

/// The pivots of Gaussian elimination on the Jacobian of the rows, the quaternions' with them, at the current
/// positions, `count` of them. Where `count` is 0, each pivot is the largest left in its column, and the order of the
/// rows is written to `order` and their number to `count`; otherwise the rows are taken in that order. False where the
/// Jacobian has no rows or is not square, or not of `count` rows.
bool jacobianPivots(Mechanism& mechanism, int& count, Buffer<int>& order, Buffer<double>& pivots);

}  // namespace dynacore
