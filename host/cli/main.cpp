#include <unistd.h>
#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <span>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text/printable.h"
#include "host/cli/commands.h"
#include "host/cli/output.h"
#include "host/cli/stops.h"
#include "host/codegen/code_pass.h"
#include "host/diagram/error.h"

namespace host {
namespace {

enum ExitStatus { kSuccess = 0, kFailure = 1, kBadUsage = 2 };

/// An argument that a command takes; without a placeholder, one that it does not.
struct Argument {
  const char* placeholder = nullptr;
  const char* help = nullptr;
  bool required = false;
};

struct Command {
  const char* name;
  const char* help;
  void (*run)(const Arguments&);
  Argument input{"MODEL", "The model file"};
  Argument out;
  Argument viewer;
  /// The input is read whole before anything is written, so `--out` may name it.
  bool rewritesInPlace = false;
  /// `--out` takes the place of standard output, which then carries nothing.
  bool outReplacesStandardOutput = false;
  /// The files that the command writes into the folder that `--out` names.
  std::span<const char* const> filesInOut;
};

constexpr Argument kViewer{"FILE", "Record the viewer's commands, one JSON object a line"};

constexpr Command kCommands[] = {
    {.name = "simulate",
     .help = "Run a model and write its sensors as CSV",
     .run = simulateCommand,
     .out = {"FILE", "Write here instead of to standard output"},
     .viewer = kViewer,
     .outReplacesStandardOutput = true},
    {.name = "check", .help = "Compile a model and describe its machines", .run = checkCommand, .viewer = kViewer},
    {.name = "linearize", .help = "Print the state-space matrices at the start time as JSON", .run = linearizeCommand},
    {.name = "trim", .help = "Find an equilibrium and print the sensors there as CSV", .run = trimCommand},
    {.name = "codegen",
     .help = "Write a model's machines as C",
     .run = codegenCommand,
     .out = {"DIR", "The folder for the files; it is created if need be", true},
     .filesInOut = kCodeFiles},
    {.name = "assembly",
     .help = "Read a CAD-assembly document and print its outline",
     .run = assemblyCommand,
     .input = {"FILE", "The document"},
     .out = {"FILE", "Write the document back here"},
     .rewritesInPlace = true},
};

void addOption(CLI::App& parser, const char* flag, const Argument& argument, std::optional<std::string>& value) {
  if (argument.placeholder != nullptr) {
    parser.add_option(flag, value, argument.help)->type_name(argument.placeholder)->required(argument.required);
  }
}

/// Before anything is written: an output, standard output among them, may not write into the file being read, nor share
/// its file with another, standard output and standard error among them.
void refuseSharedFiles(const Command& command, const Arguments& arguments) {
  struct Written {
    const char* option;
    std::string path;
  };
  std::vector<Written> outputs;
  if (arguments.out) {
    outputs.push_back({"--out", *arguments.out});
    for (const char* name : command.filesInOut) {
      outputs.push_back({"--out", std::filesystem::path(*arguments.out) / name});
    }
  }
  if (arguments.viewer) {
    outputs.push_back({"--viewer", *arguments.viewer});
  }
  const bool printsResults = !(command.outReplacesStandardOutput && arguments.out);
  if (printsResults && writesStream(arguments.input, STDOUT_FILENO)) {
    throw Error(arguments.input + ": standard output would write into the file being read");
  }
  for (const auto& [option, path] : outputs) {
    if (option != std::string_view("--out") || !command.rewritesInPlace) {
      if (sameFile(path, arguments.input)) {
        throw Error(path + ": " + option + " would overwrite the file being read");
      }
    }
    // The file would take the place of the one that the stream writes, and what the stream says after would be lost.
    if (printsResults && writesStream(path, STDOUT_FILENO)) {
      throw Error(path + ": " + option + " and standard output would write the same file");
    }
    if (writesStream(path, STDERR_FILENO)) {
      throw Error(path + ": " + option + " and standard error would write the same file");
    }
  }
  // A folder is not written, only the files in it.
  const auto files = std::span(outputs).subspan(command.filesInOut.empty() ? 0 : 1);
  for (auto one = files.begin(); one != files.end(); ++one) {
    for (auto other = one + 1; other != files.end(); ++other) {
      if (sameFile(one->path, other->path)) {
        throw Error(std::string_view(one->option) == other->option
                        ? one->path + " and " + other->path + ": " + one->option + " would write the same file twice"
                        : one->path + ": " + one->option + " and " + other->option + " would write the same file");
      }
    }
  }
}

void addCommand(CLI::App& program, const Command& command, Arguments& arguments) {
  CLI::App& parser = *program.add_subcommand(command.name, command.help);
  parser.add_option(command.input.placeholder, arguments.input, command.input.help)->type_name("")->required();
  addOption(parser, "--out", command.out, arguments.out);
  addOption(parser, "--viewer", command.viewer, arguments.viewer);
  parser.callback([&] {
    refuseSharedFiles(command, arguments);
    command.run(arguments);
  });
}

/// An argument that is no command or option is named, also where its being taken for neither leaves out one that is
/// required.
int exitNamingTheUnknown(CLI::App& program, const CLI::ParseError& error, std::ostream& usage) {
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    const auto commands = program.get_subcommands();
    CLI::App& parser = commands.empty() ? program : *commands.front();
    if (const std::vector<std::string> unknown = parser.remaining(); !unknown.empty()) {
      if (commands.empty() && !unknown.front().starts_with('-')) {
        std::string names;
        for (const Command& command : kCommands) {
          names += std::string(names.empty() ? "" : ", ") + command.name;
        }
        return program.exit(
            CLI::ExtrasError("There is no command " + inQuotes(unknown.front()) + "; the commands are " + names,
                             CLI::ExitCodes::ExtrasError),
            std::cout, usage);
      }
      return parser.exit(CLI::ExtrasError(unknown), std::cout, usage);
    }
  }
  return program.exit(error, std::cout, usage);
}

int run(int argc, char** argv) {
  CLI::App program("Torvane: multibody mechanics from block diagrams.", "torvane");
  program.require_subcommand(1);
  Arguments arguments;
  for (const Command& command : kCommands) {
    addCommand(program, command, arguments);
  }
  try {
    program.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // What is wrong quotes the arguments, which may hold control characters.
    std::ostringstream usage;
    const int status = exitNamingTheUnknown(program, error, usage);
    std::cerr << common::printableLines(usage.str());
    if (status != 0) {
      return kBadUsage;
    }
    // The help that was asked for is the result, and one that cannot be delivered is a failure.
    Output().close();
  }
  return kSuccess;
}

}  // namespace
}  // namespace host

int main(int argc, char** argv) {
  host::catchStopRequests();
  // A reader that goes away, or a file that reaches its size limit, is a failed write like any other, so that the
  // outputs' temporary files are removed and existing files stay as they were.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  if (!host::guardStandardStreams()) {
    std::cerr << "Error: /dev/null cannot be opened in place of a closed standard stream: " << std::strerror(errno)
              << '\n';
    return host::kFailure;
  }
  try {
    return host::run(argc, argv);
  } catch (const host::Error& error) {
    for (const WBError& entry : error.entries()) {
      std::cerr << "Error: " << host::printableDescription(entry) << '\n';
    }
  } catch (const std::exception& error) {
    std::cerr << "Error: " << host::printableText(error) << '\n';
  }
  return host::kFailure;
}
