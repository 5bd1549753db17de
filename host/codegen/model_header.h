#pragma once

#include <string>

#include "host/simulation/engine.h"

namespace host {

inline constexpr const char* kModelHeaderName = "rt_model.h";

/// The C header with what only the host knows of a model: each machine's parameter values, gravity and port widths,
/// and the place of each signal. The engine blocks must have written their code-generation records.
std::string modelHeader(const Engine& engine, const Signals& signals);

}  // namespace host
