#include "tests/support/c_compiler.h"

#include <stdexcept>

namespace test {

std::string outputOf(const std::vector<std::string>& command) {
  const Outcome outcome = runProgram(command);
  if (outcome.status != 0) {
    throw std::runtime_error(command.front() + " failed:\n" + outcome.err);
  }
  return outcome.out;
}

std::string buildWithEngine(const TemporaryFolder& folder, const std::vector<std::string>& sources) {
  const std::string libraries = TORVANE_LIBRARY_DIR;
  std::string program = folder.path("program");
  std::vector<std::string> command = {TORVANE_C_COMPILER, "-std=c99",           "-Wall", "-Werror",
                                      "-Wno-unused",      "-I" + folder.path(), "-o",    program};
  command.insert(command.end(), sources.begin(), sources.end());
  command.insert(command.end(), {"-L" + libraries, "-Wl,-rpath," + libraries, "-l:dynacore.so", "-lm"});
#ifdef TORVANE_SANITIZE
  // A sanitized engine runs only in a sanitized program.
  command.emplace_back("-fsanitize=address,undefined");
#endif
  outputOf(command);
  return program;
}

}  // namespace test
