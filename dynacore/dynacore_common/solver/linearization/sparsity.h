// The patterns of the three blocks' Jacobians in compressed-column form. Nothing is written if an array is null.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Rows: state derivatives, sensors, state outputs. Columns: states, motion inputs, force inputs.
void kinematicIrJc(const Mechanism& mechanism, int32_t* rowIndices, int32_t* columnStarts);

/// Rows: sensors. Columns: force inputs, states.
void dynamicIrJc(const Mechanism& mechanism, int32_t* rowIndices, int32_t* columnStarts);

/// No entries.
void eventIrJc(const Mechanism& mechanism, int32_t* rowIndices, int32_t* columnStarts);

}  // namespace dynacore
