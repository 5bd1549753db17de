// Builds and runs generated code for tests.
#pragma once

#include <string>
#include <vector>

#include "tests/support/program.h"

namespace test {

/// What a program prints. If it fails, this throws with its errors.
std::string outputOf(const std::vector<std::string>& command);

/// Compiles C sources as strictly as generated code must bear, with the folder as the only include path, and links
/// them with the engine alone. Gives the program's path.
std::string buildWithEngine(const TemporaryFolder& folder, const std::vector<std::string>& sources);

}  // namespace test
