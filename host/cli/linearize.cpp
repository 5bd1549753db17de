/*
 * Linearizes a model and prints its states, inputs, outputs and four matrices as one JSON object.
 * The linear model is complete before the first write, so a failure to load or linearize prints no
 * partial object.
 */
#include "host/simulation/linearize.h"

#include <nlohmann/json.hpp>

#include "host/cli/commands.h"
#include "host/cli/output.h"
#include "host/diagram/model.h"

namespace host {
namespace {

/// One row to a line.
std::string matrixText(const LinearModel::Rows& rows) {
  std::string text = "[";
  for (const std::vector<double>& row : rows) {
    // A length of 1 means that the text is still the bare bracket, so the first row gets no comma
    // before it.
    text += (text.size() == 1 ? "\n    " : ",\n    ") + jsonLine(row);
  }
  // Without rows the result is "[]" on one line.
  return text + (rows.empty() ? "]" : "\n  ]");
}

}  // namespace

void linearizeCommand(const Arguments& arguments) {
  const LinearModel linear = linearize(*Model::load(arguments.input));
  Output output;
  output.write("{\n  \"states\": " + jsonLine(linear.states));
  output.write(",\n  \"inputs\": " + jsonLine(linear.inputs));
  output.write(",\n  \"outputs\": " + jsonLine(linear.outputs));
  output.write(",\n  \"A\": " + matrixText(linear.a));
  output.write(",\n  \"B\": " + matrixText(linear.b));
  output.write(",\n  \"C\": " + matrixText(linear.c));
  output.write(",\n  \"D\": " + matrixText(linear.d));
  output.write("\n}\n");
  output.close();
}

}  // namespace host
