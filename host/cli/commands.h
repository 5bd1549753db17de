// The commands of the program. Each has a file of its own and a row in main.cpp, and fails by throwing.
#pragma once

#include <optional>
#include <string>

namespace host {

struct Arguments {
  std::string input;
  std::optional<std::string> out;
  std::optional<std::string> viewer;
};

void simulateCommand(const Arguments& arguments);
void checkCommand(const Arguments& arguments);
void linearizeCommand(const Arguments& arguments);
void trimCommand(const Arguments& arguments);
void codegenCommand(const Arguments& arguments);
void assemblyCommand(const Arguments& arguments);

}  // namespace host
