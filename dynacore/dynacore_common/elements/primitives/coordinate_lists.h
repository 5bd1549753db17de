// Sorts an element's coordinates into the free and the driven ones.
#pragma once

#include "dynacore/dynacore_common/elements/primitives/primitives.h"
#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// What the lists are for. A coordinate that an entry does not mention is free.
enum class Listing {
  Assembly,         ///< driven: prescribed, or with an initial condition
  Motion,           ///< driven: prescribed or locked
  WithoutLocked,    ///< driven: prescribed. Locked ones are in no list
  DriversReleased,  ///< locked ones are in no list
};

/// Rewrites the four lists, and adds the numbers of driven and free velocities to `counts`.
void listCoordinates(const Primitives& primitives, Listing listing, JointIndexArrays& lists, DofCounts& counts);

}  // namespace dynacore
