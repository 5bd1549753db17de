#include "tests/support/program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test {

Outcome runProgram(const std::vector<std::string>& arguments) {
  const TemporaryFolder folder;
  posix_spawn_file_actions_t redirections;
  posix_spawn_file_actions_init(&redirections);
  posix_spawn_file_actions_addopen(&redirections, STDOUT_FILENO, folder.path("out").c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&redirections, STDERR_FILENO, folder.path("err").c_str(), O_WRONLY | O_CREAT, 0600);

  std::vector<char*> argv(arguments.size() + 1);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    argv[i] = const_cast<char*>(arguments[i].c_str());
  }
  pid_t child = 0;
  const int failure = posix_spawnp(&child, argv.front(), &redirections, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&redirections);
  int status = 0;
  if (failure != 0 || waitpid(child, &status, 0) != child) {
    throw std::runtime_error("cannot run " + arguments.front());
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(folder.path("out")), readFile(folder.path("err"))};
}

std::string torvaneProgram() { return TORVANE_PROGRAM; }

Outcome runTorvane(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), TORVANE_PROGRAM);
  return runProgram(arguments);
}

Outcome runTorvaneUnder(std::vector<std::string> wrapper, const std::vector<std::string>& arguments) {
  wrapper.emplace_back(TORVANE_PROGRAM);
  wrapper.insert(wrapper.end(), arguments.begin(), arguments.end());
  return runProgram(wrapper);
}

std::string readFile(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

TemporaryFolder::TemporaryFolder() {
  std::string pattern = std::filesystem::temp_directory_path() / "torvane-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make " + pattern);
  }
  folder_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string TemporaryFolder::write(const std::string& name, const std::string& text) const {
  std::ofstream(path(name), std::ios::binary) << text;
  return path(name);
}

}  // namespace test
