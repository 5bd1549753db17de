// Guards for the functions that the host calls.
#pragma once

#include <numerion/interpreter.h>

#include <functional>
#include <source_location>

#include "mechanical/core/error.h"

namespace mech {

/// Runs `work`. A user error, or exhausted memory, goes to `onError`. An internal fault is reported as a forced
/// assertion, whose text is returned; otherwise the result is null. The host's own exceptions pass through.
const char* guardEntryPoint(const std::function<void()>& work, const std::function<void(const QVException&)>& onError,
                            std::source_location where = std::source_location::current());

/// For a callback of the block-diagram host: gives the host error of a user error, else null.
WBError* guardDomainCall(const std::function<void()>& work,
                         std::source_location where = std::source_location::current());

/// For a function or switch called from the host language: a user error becomes the interpreter's error.
void guardInterpreterCall(const std::function<void()>& work,
                          std::source_location where = std::source_location::current());

/// Registers a host switch whose handler runs inside guardInterpreterCall. Returns true, to suit a static initialiser.
bool registerGuardedSwitch(const char* name, void (*handler)(const InCall&),
                           std::source_location where = std::source_location::current());

}  // namespace mech
