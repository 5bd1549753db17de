#pragma once

#include <optional>

#include "host/diagram/json.h"

namespace host {

enum class SolverMethod { kDopri5, kRk4 };

/// How a model is run. Runs start at time 0.
struct SolverSettings {
  SolverMethod method = SolverMethod::kDopri5;
  double stop = 10;
  double outputStep = 0.01;
  std::optional<double> step;  ///< rk4 always has one
  std::optional<double> maxStep;
  double relativeTolerance = 1e-6;
  double absoluteTolerance = 1e-6;
};

/// Reads the "solver" object of a model file. Throws std::invalid_argument, naming the offending word.
SolverSettings readSolverSettings(const Json& solver);

}  // namespace host
