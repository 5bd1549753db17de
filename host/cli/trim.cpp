/*
 * Loads the model, finds its equilibrium and writes that as a single CSV row; no output is opened
 * until the trim has returned.
 */
#include "host/simulation/trim.h"

#include "host/cli/commands.h"
#include "host/cli/output.h"
#include "host/diagram/model.h"

namespace host {

void trimCommand(const Arguments& arguments) {
  const Equilibrium equilibrium = trim(*Model::load(arguments.input));
  Output output;
  CsvWriter(output, equilibrium.columnNames).writeRow(equilibrium.row);
  output.close();
}

}  // namespace host
