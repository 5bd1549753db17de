/*
 * Generates code from the loaded model; `out` must be set, which the command table ensures by
 * requiring it.
 */
#include "host/cli/commands.h"
#include "host/codegen/code_pass.h"
#include "host/diagram/model.h"

namespace host {

void codegenCommand(const Arguments& arguments) { generateCode(*Model::load(arguments.input), *arguments.out); }

}  // namespace host
