// Builds and frees the engine's records of the tree joints and the bodies.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

void createEngineJoint(Mechanism& mechanism);
void createEngineBody(Mechanism& mechanism);

// These free whatever exists, also after a creation that failed.
void destroyEngineJoint(Mechanism& mechanism);
void destroyEngineBody(Mechanism& mechanism);

}  // namespace dynacore
