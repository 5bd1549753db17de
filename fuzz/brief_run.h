// What the harnesses share: a model run for a few steps, judged as the program would judge it.
#pragma once

#include <string_view>

#include "host/diagram/model.h"

namespace fuzz {

/// Keeps what the host and the plug-ins print from the standard error, for the life of the harness; a finding shows it.
void silenceConsole();

/// Compiles the model and runs it for a few steps. A refusal or a failed run must come as a host::Error with a message;
/// anything else, an assertion report in a run that succeeds, or a row that is not finite aborts the harness.
void runBriefly(host::Model& model);

/// Loads a model from text and runs it briefly. The model's refusal is an expected outcome.
void loadAndRunBriefly(std::string_view text);

/// Aborts with `what`: a finding.
[[noreturn]] void fail(std::string_view what);

}  // namespace fuzz
