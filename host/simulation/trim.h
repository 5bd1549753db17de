#pragma once

#include <string>
#include <vector>

namespace host {

class Model;

/// The sensors' columns at an equilibrium, "time" first.
struct Equilibrium {
  std::vector<std::string> columnNames;
  std::vector<double> row;
};

/// From the drawn pose, finds states at which the derivatives and the constraints' residuals vanish at time 0. Every
/// machine must be in "Trimming" mode. Throws an Error when it finds none.
Equilibrium trim(Model& model);

}  // namespace host
