// The tree joint that is made of primitives.
#pragma once

#include "dynacore/dynacore_common/setup/methods.h"

namespace dynacore {

/// Builds the joint's own record, checks its drawn geometry and fills its method record.
template <int Dim>
void createEngineGeneralJoint(Joint& joint, Mechanism& mechanism);

}  // namespace dynacore
