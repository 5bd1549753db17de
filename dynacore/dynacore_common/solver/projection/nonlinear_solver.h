// The position solver.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Moves the free positions until the active position rows hold and the quaternions have unit length, and leaves the
/// positions swept. Returns whether it converged; failing to is no error.
bool nonlinearSolver(Mechanism& mechanism, Precision precision);

}  // namespace dynacore
