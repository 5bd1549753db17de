#pragma once

#include <span>

namespace mech {

class Machine;

/// Writes the C code of a model's machines, in order, into the folder that the host names; nothing if it names none.
/// Machines that are not finished are left out. Each record is as it was afterwards, also after an error.
void generateModelCode(double modelHandle, std::span<Machine* const> machines);

}  // namespace mech
