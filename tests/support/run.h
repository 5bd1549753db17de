// Runs models for tests, and looks at what comes of it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/records/mechanism.h"
#include "host/diagram/error.h"
#include "tests/support/console.h"
#include "tests/support/diagram.h"

namespace test {

/// The rows of a run. An unknown column throws.
struct Table {
  Texts names;  ///< "time" first
  std::vector<std::vector<double>> rows;

  /// Skips lines that begin with '#'.
  static Table fromCsv(const std::string& text);

  std::size_t size() const { return rows.size(); }
  double at(const std::string& column, std::size_t row) const;
  double last(const std::string& column) const { return at(column, size() - 1); }
  /// The columns "name[0]" to "name[2]".
  Vec vec(const std::string& name, std::size_t row) const;
  std::vector<double> column(const std::string& name) const;
};

Table simulate(host::Model& model);
inline Table simulate(const Diagram& diagram) { return simulate(*diagram.load()); }

/// The largest difference between two tables of the same size, over the columns of the first; NaN counts as infinite.
double largestDifference(const Table& a, const Table& b);

/// The errors that `work` throws; none if it succeeds.
std::vector<WBError> errorsOf(const std::function<void()>& work);
/// Those errors as the program shows them: each message, and below it the paths of its blocks.
std::string failureOf(const std::function<void()>& work);

inline std::vector<WBError> compileErrors(const Diagram& diagram) {
  return errorsOf([&] { diagram.load()->update(); });
}
inline std::string runFailure(const Diagram& diagram) {
  return failureOf([&] { simulate(diagram); });
}

/// The record of a machine from the model's last compile, such as `model.update()`. It lasts until the next one.
Mechanism& mechanismOf(const host::Model& model, int machineIndex = 0);

}  // namespace test
