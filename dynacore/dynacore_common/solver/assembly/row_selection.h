// Choosing the active rows, an independent subset of the rows in use, by the rank of the constraint Jacobian at the
// current configuration. The redundancy test and the event handler both run these steps, in this order.
#pragma once

#include <limits>

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Runs the velocity equations, and makes every row that is in use active. Returns their number.
int activateRowsInUse(Mechanism& mechanism);

/// The rank of the active rows over the free velocities and the first `drivenColumns` driven ones. If a driven column
/// raises it, the constraints leave that driver no freedom.
int velocityJacobianRank(Mechanism& mechanism, int drivenColumns);

/// Leaves active the best-conditioned independent set of the holonomic and the locked rows, at most `largestRank` of
/// them, and after them each nonholonomic row that adds rank.
void selectIndependentRows(Mechanism& mechanism, int largestRank = std::numeric_limits<int>::max());

/// Whether the active holonomic and locked rows have come close to losing rank while those in use keep it, as in an
/// over-constrained loop whose independent rows turn as it moves: then their number, which a fresh choice is to keep;
/// else 0. Runs the velocity equations.
int collapsedSelection(Mechanism& mechanism);

/// Makes every driver's row active too. Returns the first constraint whose row adds no rank, or null.
const Constraint* addDriverRows(Mechanism& mechanism);

/// Stores the numbers of active rows in the work record, if there is one.
void countActiveRows(Mechanism& mechanism);

}  // namespace dynacore
