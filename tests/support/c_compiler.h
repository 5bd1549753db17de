// Builds and runs generated code for tests.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "tests/support/program.h"

namespace test {

/// What a program prints. If it fails, this throws with its errors.
std::string outputOf(const std::vector<std::string>& command);

/// Compiles C sources as strictly as generated code must bear, with the folder as the only include path, and links
/// them with the engine alone. Gives the program's path.
std::string buildWithEngine(const TemporaryFolder& folder, const std::vector<std::string>& sources);

/// Compiles a C source as strictly as `buildWithEngine` does, in the dialect `standard` ("c99", "gnu11"), and
/// throws with the errors if it fails.
void compileOnly(const TemporaryFolder& folder, const std::string& source, const std::string& standard);

/// The object-like macros that are defined at the end of a C source, in the dialect `standard`.
std::set<std::string> objectMacrosOf(const TemporaryFolder& folder, const std::string& source,
                                     const std::string& standard);

}  // namespace test
