#include "host/codegen/code_pass.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <numerion/hq.h>
#include <numerion/interpreter.h>
#include <wirebench/cg.h>

#include "host/codegen/model_header.h"
#include "host/diagram/error.h"
#include "host/diagram/model.h"

namespace host {
namespace {

/// The places of the base names in the cell that "mech_cg_finish" receives.
enum BaseName { kModule, kData, kMap };

void refuseUnsuited(const Compilation& compilation) {
  if (compilation.machines().empty()) {
    throw Error("The model has no machine to generate code for.");
  }
  for (const MachineDescription& machine : compilation.machines()) {
    if (machine.trimming) {
      throw Error(R"(Invalid Torvane analysis mode for code generation: this machine's "AnalysisType" is "Trimming".)",
                  {machine.rootGround->fullName()});
    }
  }
}

/// Gives the folder with a separator at its end.
std::string createFolder(const std::string& folder) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    throw Error("Cannot create the folder " + inQuotes(folder) + ": " + failure.message() + ".");
  }
  // Found here, a folder that takes no files is named as the user gave it, before any block is at work.
  if (HqFileWriter probe; !probe.open(std::filesystem::path(folder) / kModelHeaderName)) {
    // The folder exists, so a file that cannot be made there is not missing: the folder takes none, as /proc does.
    const int reason = errno;
    throw Error("Cannot write into the folder " + inQuotes(folder) + ": " +
                (reason == ENOENT ? "it takes no new files" : std::strerror(reason)) + ".");
  }
  return std::filesystem::path(folder) / "";
}

void includePrelude(const std::string& path) {
  std::ostringstream text;
  text << "#include " << inQuotes(kCgPreludeName) << '\n';
  if (!(text << std::ifstream(path).rdbuf())) {
    nyErrMsgTxt("Cannot read " + path + ".");
  }
  cgWriteFile(path, text.str());
}

/// The domain's own files include nothing, so they get the prelude here.
void finishFiles(const InCall& call) {
  const std::string folder = call.text(0);
  const auto stem = [&](BaseName name) { return folder + nyArrayToString(nyGetCell(call.input(1), name)); };
  cgWritePrelude(folder);
  for (const std::string& path : {stem(kData) + ".h", stem(kMap) + ".h", stem(kMap) + ".c"}) {
    includePrelude(path);
  }
}

}  // namespace

void generateCode(Model& model, const std::string& folder) {
  Compilation compilation(model, Compilation::Purpose::kRun);
  refuseUnsuited(compilation);
  const Signals signals(compilation);
  compilation.bench.simulationMode = SimulationMode::kCodeGeneration;
  compilation.bench.codeGenKind = CodeGenKind::kProgram;
  Engine engine(compilation);

  // The first kinematic block has the domain write the code of all machines.
  const std::string created = createFolder(folder);
  const InScopedFunction setup("mech_cg_setup", [&](const InCall& call) { call.setResult(nyCreateString(created)); });
  const InScopedFunction finish("mech_cg_finish", finishFiles);
  for (const auto& machine : engine.machines()) {
    for (EngineBlock* block : machine->all()) {
      block->call(&BlockCallbacks::blkCGW);
    }
  }
  cgWriteFile(created + kModelHeaderName, modelHeader(engine, signals));

  engine.terminate();
  compilation.end();
}

}  // namespace host
