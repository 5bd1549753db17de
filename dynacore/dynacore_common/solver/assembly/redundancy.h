// The redundancy test: which constraint rows are independent, and whether a driver fights the constraints.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Makes an independent subset of the rows active at the current configuration. `counts` are those of the joints'
/// index lists. A driver that adds no rank is an error, unless the options let it pass.
void redundant(Mechanism& mechanism, DofCounts counts, RedundancyOptions options);

/// Chooses the active rows anew, silently, if a constraint has set `MotionArrays::rowsChanged`, or at a major step if
/// those chosen have nearly lost rank. To be called after the sweeps of an output step, never within a solve.
void refreshRowSelection(Mechanism& mechanism);

/// Chooses the active rows anew, as many as before, if those chosen have nearly lost rank while the rows in use keep
/// it, and returns whether it did: for a path of closed configurations, after each of its steps.
bool renewCollapsedRows(Mechanism& mechanism);

/// Writes the rows in use into `rows`, constraint by constraint: whether its rows have changed, how many are active,
/// and which.
void recordActiveRows(const Mechanism& mechanism, Buffer<int>& rows);

/// Whether the rows in use are those that `recordActiveRows` wrote into `rows`.
bool activeRowsAre(const Mechanism& mechanism, const Buffer<int>& rows);

/// Makes the rows that `recordActiveRows` wrote into `rows` those in use again, and counts them.
void restoreActiveRows(Mechanism& mechanism, const Buffer<int>& rows);

}  // namespace dynacore
