#pragma once

namespace host {

/// Defines the "mech_" functions that the mechanical domain calls while it compiles and animates a model.
void defineMechFunctions();

}  // namespace host
