// The life of Mechanism.kdata.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Creates the record and sizes its buffers for the joints and constraints, which must exist.
void createKinematicData(Mechanism& mechanism);

/// Frees the record, also a half-built one. Harmless without one.
void destroyKinematicData(Mechanism& mechanism);

}  // namespace dynacore
