#include "host/diagram/solver_settings.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "host/diagram/dialog.h"
#include "host/diagram/error.h"

namespace host {
namespace {

double positive(const std::string& key, const Json& value) {
  if (!value.is_number() || value.get<double>() <= 0) {
    throw std::invalid_argument(inQuotes(key) + " must be a number above 0");
  }
  return value.get<double>();
}

double notNegative(const std::string& key, const Json& value) {
  if (!value.is_number() || value.get<double>() < 0) {
    throw std::invalid_argument(inQuotes(key) + " must be a number, 0 or above");
  }
  return value.get<double>();
}

SolverMethod method(const Json& value) {
  const Entry offered{.name = "method", .kind = EntryKind::kChoice, .choices = {"dopri5", "rk4"}};
  return dialogText(offered, value) == "rk4" ? SolverMethod::kRk4 : SolverMethod::kDopri5;
}

}  // namespace

SolverSettings readSolverSettings(const Json& solver) {
  if (!solver.is_object()) {
    throw std::invalid_argument("must be an object");
  }
  SolverSettings settings;
  for (const auto& [key, value] : solver.get_ref<const Json::object_t&>()) {
    if (key == "method") {
      settings.method = method(value);
    } else if (key == "stop") {
      settings.stop = notNegative(key, value);
    } else if (key == "output_step") {
      settings.outputStep = positive(key, value);
    } else if (key == "step") {
      settings.step = positive(key, value);
    } else if (key == "max_step") {
      settings.maxStep = positive(key, value);
    } else if (key == "rel_tol") {
      settings.relativeTolerance = positive(key, value);
    } else if (key == "abs_tol") {
      settings.absoluteTolerance = positive(key, value);
    } else {
      throw std::invalid_argument("unknown key " + inQuotes(key));
    }
  }
  if (settings.method == SolverMethod::kRk4 && !settings.step) {
    throw std::invalid_argument(R"(the method "rk4" needs a "step")");
  }
  return settings;
}

}  // namespace host
