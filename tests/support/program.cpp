/*
 * Starts child processes with their output redirected, and keeps their files in folders that clean
 * up after themselves. `runProgram` waits for the child and gathers its status and output; the
 * `torvane` runners only put together its argument list. `startStoppable` and
 * `startTorvaneIntoAPipe` return while the child may still run, so waiting for it is left to the
 * caller.
 */
#include "tests/support/program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

// Output goes to files, not pipes, so a child that prints a lot cannot block on a full pipe while
// this waits. `arguments` must hold at least the program.
Outcome runProgram(const std::vector<std::string>& arguments) {
  const TemporaryFolder folder;
  posix_spawn_file_actions_t redirections;
  posix_spawn_file_actions_init(&redirections);
  posix_spawn_file_actions_addopen(&redirections, STDOUT_FILENO, folder.path("out").c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&redirections, STDERR_FILENO, folder.path("err").c_str(), O_WRONLY | O_CREAT, 0600);

  // The extra entry stays null and ends the list, as the spawn call requires.
  std::vector<char*> argv(arguments.size() + 1);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    argv[i] = const_cast<char*>(arguments[i].c_str());
  }
  pid_t child = 0;
  const int failure = posix_spawnp(&child, argv.front(), &redirections, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&redirections);
  int status = 0;
  // `child` means something only if the spawn succeeded, so the failure is tested first.
  if (failure != 0 || waitpid(child, &status, 0) != child) {
    throw std::runtime_error("cannot run " + arguments.front());
  }
  // An exit code exists only after a normal exit: exit(3) gives 3, death by SIGKILL gives -1. The
  // files are read before `folder` is destroyed.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(folder.path("out")), readFile(folder.path("err"))};
}

std::string torvaneProgram() { return TORVANE_PROGRAM; }

Outcome runTorvane(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TORVANE_PROGRAM);
  return runProgram(arguments);
}

// {"timeout", "1"} with {"x"} runs as: timeout 1 <path of torvane> x.
Outcome runTorvaneUnder(std::vector<std::string> wrapper, const std::vector<std::string>& arguments) {
  wrapper.emplace_back(TORVANE_PROGRAM);
  wrapper.insert(wrapper.end(), arguments.begin(), arguments.end());
  return runProgram(wrapper);
}

int startStoppable(const std::vector<std::string>& arguments, const std::string& errFile,
                   const std::function<void(posix_spawn_file_actions_t&)>& redirect) {
  posix_spawn_file_actions_t redirections;
  posix_spawn_file_actions_init(&redirections);
  if (redirect) redirect(redirections);
  // File actions run in the order they were added, so this comes after those of `redirect`. The
  // caller may reuse the file, hence O_TRUNC.
  posix_spawn_file_actions_addopen(&redirections, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // An ignored signal stays ignored across exec, so these three are explicitly set back to their
  // default action in the child.
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int caught : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, caught);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  // `argv` points into this copy, which must not change until the spawn returns.
  std::vector<std::string> all = arguments;
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int failure = posix_spawnp(&child, argv.front(), &redirections, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&redirections);
  posix_spawnattr_destroy(&attributes);
  if (failure != 0) throw std::runtime_error("cannot run " + arguments.front());
  return child;
}

StartedIntoAPipe startTorvaneIntoAPipe(const std::vector<std::string>& arguments, const std::string& errFile) {
  int ends[2];
  // Close-on-exec keeps the pipe's original ends out of the child. The duplicates made by dup2
  // lack that flag and stay open as 1 and 3.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  std::vector<std::string> all{TORVANE_PROGRAM};
  all.insert(all.end(), arguments.begin(), arguments.end());
  int child = -1;
  try {
    child = startStoppable(all, errFile, [&](posix_spawn_file_actions_t& redirections) {
      posix_spawn_file_actions_adddup2(&redirections, ends[1], STDOUT_FILENO);
      posix_spawn_file_actions_adddup2(&redirections, ends[1], 3);
    });
  } catch (...) {
    // No child will use the pipe, so neither end may leak.
    close(ends[0]);
    close(ends[1]);
    throw;
  }
  // The reader sees the end of the output only when every writing end is closed, this process's
  // own included.
  close(ends[1]);
  return {child, ends[0]};
}

std::string readFile(const std::filesystem::path& path) {
  std::ostringstream text;
  // For a missing file nothing is inserted, which sets only the fail bit of `text`.
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

TemporaryFolder::TemporaryFolder() {
  std::string pattern = std::filesystem::temp_directory_path() / "torvane-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so `pattern` must be writable and afterwards
  // holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make " + pattern);
  }
  folder_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // The overload with an error code does not throw for a failed removal, as a destructor must not.
  std::filesystem::remove_all(folder_, ignored);
}

std::string TemporaryFolder::write(const std::string& name, const std::string& text) const {
  // The temporary stream is closed at the end of this statement, so the file is flushed before its
  // path is returned.
  std::ofstream(path(name), std::ios::binary) << text;
  return path(name);
}

}  // namespace test
