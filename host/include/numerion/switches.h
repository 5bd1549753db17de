#pragma once

// Host switches: named integers that the function "feature" reads and sets.
//
// "feature"(name) gives the value; "feature"(name, value) gives the old value and stores the new one. For a switch with
// a handler, "feature"(name, inputs...) calls the handler with the inputs after the name instead; an output that it
// leaves unset becomes an empty array. The host's own switch "CGWProjections" is there from the start, at 0.

#include <string_view>

#include <numerion/interpreter.h>

/// Registers a switch, in place of any earlier one of that name. Returns true, to suit a static initialiser.
bool svRegisterFeature(std::string_view name, int initialValue, InFunction handler = {});

/// The value of a switch, which may be a set of bits; 0 for an unknown name.
int svIsFeatureEnabled(std::string_view name);
