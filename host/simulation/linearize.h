#pragma once

#include <string>
#include <vector>

namespace host {

class Model;

/// dx/dt = A x + B u and y = C x + D u, for small departures from an operating point.
struct LinearModel {
  using Rows = std::vector<std::vector<double>>;

  Rows a, b, c, d;
  std::vector<std::string> states;
  std::vector<std::string> inputs;   ///< the actuators' signals, in file order
  std::vector<std::string> outputs;  ///< the sensors' columns, in file order
};

/// Linearizes about the assembled pose at time 0. The loop is open: signals only set the operating point.
/// States that the constraints determine have rows and columns of zeros. Matrices that are not finite are refused.
LinearModel linearize(Model& model);

}  // namespace host
