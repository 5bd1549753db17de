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

/// Where Newton's iteration on the kept factor starts.
enum class KeptFactorStart {
  Here,       ///< at the current positions
  WhereMade,  ///< where `keepJacobianFactor` made the factor, which the positions have not left since
};

/// Newton's iteration from the current positions with the kept factor in place of the Jacobian, while each step halves
/// the residual: until it is gone, or until a step moves the joints no more than `share` of the first. Returns whether
/// that closed the rows as `nonlinearSolver` does to machine precision, or as near as asked; the positions are where it
/// got, swept.
bool solveOnKeptFactor(Mechanism& mechanism, double share, KeptFactorStart start = KeptFactorStart::Here);

}  // namespace dynacore
