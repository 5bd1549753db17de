// Whole models against results that were obtained independently. Beside each NAME.json in models/ stands
//   NAME.csv    columns that must agree, within the tolerance of its first line, relative to max(1, their largest
//               value). Names that begin with "trim_" are trimmed; those that begin with "linearize_" are linearized
//               and compared by their transfer function; all others are simulated. Or
//   NAME.error  lines that the model's refusal must hold.
#include <gmock/gmock.h>

#include <Eigen/LU>
#include <algorithm>
#include <cmath>
#include <sstream>

#include "host/codegen/code_pass.h"
#include "host/simulation/linearize.h"
#include "host/simulation/trim.h"
#include "tests/support/c_compiler.h"
#include "tests/support/program.h"
#include "tests/support/run.h"

namespace {

using test::Table;
using test::Texts;

const std::filesystem::path kModels = TORVANE_SOURCE_DIR "/tests/acceptance/models";

/// Settings of the environment blocks that must not change the answer.
struct Variant {
  const char* name;
  std::vector<std::pair<const char*, const char*>> settings;
};

const Variant kVariants[] = {
    {"asWritten", {}},
    {"spatialTolerancing", {{"Dimensionality", R"("3D Only")"}, {"ConstraintSolverType", R"("Tolerancing")"}}},
    {"machinePrecision", {{"ConstraintSolverType", R"("Machine precision")"}}},
};

void PrintTo(const Variant& variant, std::ostream* stream) { *stream << variant.name; }

Texts namesWith(const std::string& extension) {
  Texts names;
  for (const auto& file : std::filesystem::directory_iterator(kModels)) {
    if (file.path().extension() == extension) {
      names.push_back(file.path().stem());
    }
  }
  std::ranges::sort(names);
  return names;
}

std::unique_ptr<host::Model> load(const std::string& name, const Variant& variant = {}) {
  auto model = host::Model::load(kModels / (name + ".json"));
  for (const auto& block : model->blocks()) {
    if (block->blockClass().name == "Environment") {
      for (const auto& [parameter, value] : variant.settings) {
        model->setParameter(block->name(), parameter, value);
      }
    }
  }
  return model;
}

/// C (sI - A)^-1 B + D, from the first input to the first output.
double gain(const host::LinearModel& linear, double s) {
  const auto n = std::ssize(linear.a);
  Eigen::MatrixXd shifted = s * Eigen::MatrixXd::Identity(n, n);
  Eigen::VectorXd b(n);
  for (int i = 0; i < n; ++i) {
    shifted.row(i) -= Eigen::RowVectorXd::Map(linear.a[i].data(), n);
    b[i] = linear.b[i].at(0);
  }
  return Eigen::VectorXd::Map(linear.c.at(0).data(), n).dot(shifted.partialPivLu().solve(b)) + linear.d[0][0];
}

Table analyse(const std::string& name, host::Model& model, const Table& expected) {
  if (name.starts_with("trim_")) {
    const host::Equilibrium equilibrium = host::trim(model);
    return {equilibrium.columnNames, {equilibrium.row}};
  }
  if (name.starts_with("linearize_")) {
    const host::LinearModel linear = host::linearize(model);
    Table gains{{"s", "gain"}};
    for (const double s : expected.column("s")) {
      gains.rows.push_back({s, gain(linear, s)});
    }
    return gains;
  }
  return test::simulate(model);
}

double deviation(const std::vector<double>& got, const std::vector<double>& expected, double sign) {
  double scale = 1;
  double largest = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    scale = std::max(scale, std::abs(expected[i]));
    largest = std::isnan(got[i]) ? INFINITY : std::max(largest, std::abs(sign * got[i] - expected[i]));
  }
  return largest / scale;
}

/// The sources differ on which side of a joint bears its reaction, so those columns share one free sign per sensor.
double deviation(const Table& got, const Table& expected, const std::string& column) {
  const std::string reactions = column.substr(0, column.find('.')) + ".Reaction";
  if (!column.starts_with(reactions)) {
    return deviation(got.column(column), expected.column(column), 1);
  }
  const auto largestWith = [&](double sign) {
    double largest = 0;
    for (const std::string& name : expected.names) {
      if (name.starts_with(reactions)) {
        largest = std::max(largest, deviation(got.column(name), expected.column(name), sign));
      }
    }
    return largest;
  };
  return std::min(largestWith(1), largestWith(-1));
}

using Solved = testing::TestWithParam<std::tuple<std::string, Variant>>;

TEST_P(Solved, AgreesWithTheIndependentResult) {
  const auto& [name, variant] = GetParam();
  const std::string text = test::readFile(kModels / (name + ".csv"));
  const double tolerance = std::stod(text.substr(std::string("# tolerance").size()));
  const Table expected = Table::fromCsv(text);

  const test::Console warnings;
  const Table got = analyse(name, *load(name, variant), expected);
  ASSERT_EQ(got.size(), expected.size());
  for (const std::string& column : expected.names) {
    EXPECT_LE(deviation(got, expected, column), tolerance) << column;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Solved,
                         testing::Combine(testing::ValuesIn(namesWith(".csv")), testing::ValuesIn(kVariants)),
                         [](const auto& run) { return std::get<0>(run.param) + '_' + std::get<1>(run.param).name; });

using Refused = testing::TestWithParam<std::string>;

TEST_P(Refused, WithItsMessage) {
  const std::string failure = test::failureOf([] { test::simulate(*load(GetParam())); });
  std::istringstream lines(test::readFile(kModels / (GetParam() + ".error")));
  for (std::string line; std::getline(lines, line);) {
    EXPECT_THAT(failure, testing::HasSubstr(line));
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Refused, testing::ValuesIn(namesWith(".error")),
                         [](const auto& run) { return run.param; });

/// Every model that runs has code that builds as C99 without warnings, with the engine alone.
using Generated = testing::TestWithParam<std::string>;

TEST_P(Generated, BuildsWithTheEngineAlone) {
  const test::TemporaryFolder folder;
  const test::Console warnings;
  host::generateCode(*load(GetParam()), folder.path());
  test::buildWithEngine(folder,
                        {TORVANE_SOURCE_DIR "/examples/generated_code/run_model.c", folder.path("rt_mechanism.c"),
                         folder.path("rt_mechanism_data.c"), folder.path("rt_mechanism_map.c")});
}

Texts simulatedNames() {
  Texts names = namesWith(".csv");
  std::erase_if(names, [](const std::string& name) { return name.starts_with("trim_"); });
  return names;
}

INSTANTIATE_TEST_SUITE_P(Models, Generated, testing::ValuesIn(simulatedNames()),
                         [](const auto& run) { return run.param; });

}  // namespace
