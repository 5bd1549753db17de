/*
 * Runs the C compiler on sources for the tests and turns any failure into an exception that
 * carries the compiler's messages. Each entry point extends one strict command line, under which
 * warnings are errors too, and runs it through outputOf().
 */
#include "tests/support/c_compiler.h"

#include <sstream>
#include <stdexcept>

namespace test {

// The command must not be empty, since its first entry names the program in the message. Error
// output is dropped on success.
std::string outputOf(const std::vector<std::string>& command) {
  const Outcome outcome = runProgram(command);
  if (outcome.status != 0) {
    throw std::runtime_error(command.front() + " failed:\n" + outcome.err);
  }
  return outcome.out;
}

namespace {

std::vector<std::string> strictCompiler(const TemporaryFolder& folder, const std::string& standard) {
  return {TORVANE_C_COMPILER, "-std=" + standard, "-Wall", "-Wextra", "-pedantic", "-Werror", "-I" + folder.path()};
}

}  // namespace

std::string buildWithEngine(const TemporaryFolder& folder, const std::vector<std::string>& sources) {
  const std::string libraries = TORVANE_LIBRARY_DIR;
  std::string program = folder.path("program");
  std::vector<std::string> command = strictCompiler(folder, "c99");
  command.insert(command.end(), {"-o", program});
  command.insert(command.end(), sources.begin(), sources.end());
  // The library follows the sources because a linker may resolve symbols from left to right. The
  // rpath lets the program find it at run time.
  command.insert(command.end(), {"-L" + libraries, "-Wl,-rpath," + libraries, "-l:dynacore.so", "-lm"});
#ifdef TORVANE_SANITIZE
  // A sanitized engine runs only in a sanitized program.
  command.emplace_back("-fsanitize=address,undefined");
#endif
  outputOf(command);
  return program;
}

void compileOnly(const TemporaryFolder& folder, const std::string& source, const std::string& standard) {
  std::vector<std::string> command = strictCompiler(folder, standard);
  command.insert(command.end(), {"-fsyntax-only", source});
  outputOf(command);
}

std::set<std::string> objectMacrosOf(const TemporaryFolder& folder, const std::string& source,
                                     const std::string& standard) {
  std::vector<std::string> command = strictCompiler(folder, standard);
  command.insert(command.end(), {"-E", "-dM", source});
  std::istringstream definitions(outputOf(command));
  std::set<std::string> names;
  std::string directive;
  std::string name;
  std::string rest;
  // The name ends at the first space, so "#define MAX(a,b) a" yields "MAX(a,b)" and is left out,
  // while parentheses in a value do no harm.
  while (definitions >> directive >> name && std::getline(definitions, rest)) {
    if (name.find('(') == std::string::npos) {
      names.insert(name);
    }
  }
  return names;
}

}  // namespace test
