#include "tests/support/run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include <numerion/interpreter.h>

#include "common/records/binding.h"
#include "host/diagram/matrix_text.h"
#include "host/simulation/simulation.h"

namespace test {
namespace {

Texts fieldsOf(const std::string& line) {
  Texts fields;
  std::istringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) {
    fields.push_back(field);
  }
  return fields;
}

const CompilerExports& compilerExports() {
  const NyPtr address = inEvaluate("feature", {nyCreateString("TorvaneCompilerExports").get()});
  void* table = nullptr;
  std::sscanf(nyArrayToString(address.get()).c_str(), "%p", &table);
  return *static_cast<const CompilerExports*>(table);
}

}  // namespace

Table Table::fromCsv(const std::string& text) {
  Table table;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('#')) {
      continue;
    }
    if (table.names.empty()) {
      table.names = fieldsOf(line);
      continue;
    }
    table.rows.emplace_back();
    for (const std::string& field : fieldsOf(line)) {
      table.rows.back().push_back(std::strtod(field.c_str(), nullptr));
    }
  }
  return table;
}

double Table::at(const std::string& column, std::size_t row) const {
  const auto found = std::ranges::find(names, column);
  if (found == names.end()) {
    throw std::out_of_range("no column " + column);
  }
  return rows.at(row).at(found - names.begin());
}

Vec Table::vec(const std::string& name, std::size_t row) const {
  return {at(name + "[0]", row), at(name + "[1]", row), at(name + "[2]", row)};
}

std::vector<double> Table::column(const std::string& name) const {
  std::vector<double> values(size());
  for (std::size_t row = 0; row < size(); ++row) {
    values[row] = at(name, row);
  }
  return values;
}

Table simulate(host::Model& model) {
  host::Simulation run(model);
  Table table{run.columnNames()};
  do {
    table.rows.emplace_back(run.row().begin(), run.row().end());
  } while (run.advance());
  run.finish();
  return table;
}

double largestDifference(const Table& a, const Table& b) {
  double largest = a.size() == b.size() ? 0 : INFINITY;
  for (std::size_t row = 0; row < std::min(a.size(), b.size()); ++row) {
    for (const std::string& name : a.names) {
      const double difference = std::abs(a.at(name, row) - b.at(name, row));
      largest = std::isnan(difference) ? INFINITY : std::max(largest, difference);
    }
  }
  return largest;
}

std::vector<WBError> errorsOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const host::Error& error) {
    return error.entries();
  }
  return {};
}

std::string failureOf(const std::function<void()>& work) { return host::Error(errorsOf(work)).what(); }

Mechanism& mechanismOf(const host::Model& model, int machineIndex) {
  for (const auto& block : model.blocks()) {
    const NyPtr id = host::parseMatrix(nyArrayToString(block->fetch("MachineID").get()));
    if (!nyIsEmpty(id.get()) && nyGetScalar(id.get()) != 0) {
      if (Mechanism* mechanism =
              compilerExports().getMechanism(static_cast<int>(nyGetScalar(id.get())), machineIndex)) {
        return *mechanism;
      }
    }
  }
  throw std::out_of_range("no compiled machine " + std::to_string(machineIndex));
}

}  // namespace test
