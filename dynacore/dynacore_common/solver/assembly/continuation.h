// Closing the loops gradually, so that the position solver never has to jump to a distant solution.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Removes the residual of the swept configuration share by share, with steps as long as the solver can follow.
/// Returns whether the result passes the assembly check.
bool assembleByContinuation(Mechanism& mechanism, Precision precision);

}  // namespace dynacore
