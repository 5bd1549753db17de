// The mechanism's own method record, filled for its dimension, its analysis and what it contains.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Needs the dimension chosen and the method-use table allocated.
void createMechanismMethods(Mechanism& mechanism);
void destroyMechanismMethods(Mechanism& mechanism);

}  // namespace dynacore
