// The choice between the planar and the spatial engine.
#pragma once

#include "common/records/mechanism.h"

namespace dynacore {

/// Takes the plane where that is allowed and possible. Leaves the choice in `allowedSimulationDimensions`, and for a
/// planar machine its rotation in `coordTransform`.
void determineSimulationDimensionality(Mechanism& mechanism);

}  // namespace dynacore
