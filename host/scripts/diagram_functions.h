#pragma once

#include "host/diagram/block.h"

namespace host {

/// Defines the host's own functions on diagrams: "propfetch", "propstore", "diagroot", "blockpath", "callfun", and the
/// switch "DaxelUpdate", which leads to the domain's back door.
void defineDiagramFunctions();

/// The model, block or port that a path or handle names. Raises an error when there is none.
DiagramObject& objectOf(const nyArray* reference);
Block& blockOf(double handle);

}  // namespace host
