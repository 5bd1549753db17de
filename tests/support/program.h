// Runs programs for tests.
#pragma once

#include <spawn.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test {

struct Outcome {
  int status = -1;  ///< -1 when the program was killed by a signal
  std::string out;
  std::string err;
};

/// The first argument is the program, which is looked for on the search path.
Outcome runProgram(const std::vector<std::string>& arguments);
/// The path of `torvane`, on which the test program must depend.
std::string torvaneProgram();
/// The test program must depend on the target `torvane`.
Outcome runTorvane(std::vector<std::string> arguments);
/// Runs it under another program, such as {"timeout", "1"}, which is given its path and then the arguments.
Outcome runTorvaneUnder(std::vector<std::string> wrapper, const std::vector<std::string>& arguments);

/// Starts a program, which is looked for on the search path, with its standard error into the file, and SIGINT, SIGTERM
/// and SIGHUP as a terminal would deliver them, also where the tests run with some of them ignored. `redirect` adds
/// the other redirections. Gives the process's id.
int startStoppable(const std::vector<std::string>& arguments, const std::string& errFile,
                   const std::function<void(posix_spawn_file_actions_t&)>& redirect = {});

/// A program started with a pipe as its standard output and as its descriptor 3 (`/dev/fd/3`).
struct StartedIntoAPipe {
  int pid = -1;
  int pipe = -1;  ///< the end to read, which the caller closes
};
/// Starts `torvane` with its standard error into the file, and SIGINT, SIGTERM and SIGHUP as a terminal would deliver
/// them, also where the tests run with some of them ignored.
StartedIntoAPipe startTorvaneIntoAPipe(const std::vector<std::string>& arguments, const std::string& errFile);

/// Empty when there is no such file.
std::string readFile(const std::filesystem::path& path);

/// A folder that is removed, with all in it, at the end of a scope.
class TemporaryFolder {
 public:
  TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  ~TemporaryFolder();

  std::string path(const std::string& name = "") const { return folder_ / name; }
  /// Gives the file's path.
  std::string write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace test
