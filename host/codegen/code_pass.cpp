#include "host/codegen/code_pass.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include <numerion/hq.h>
#include <numerion/interpreter.h>
#include <numerion/ny.h>
#include <wirebench/cg.h>

#include "common/text/printable.h"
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

/// Whether the folder takes a new file: one is made and removed at once, with the signals held off so that none is
/// left behind.
bool takesNewFiles(const std::string& folder) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::string pattern = std::filesystem::path(folder) / ".rt_probe.XXXXXX";
  const int descriptor = mkstemp(pattern.data());
  const int reason = errno;
  if (descriptor >= 0) {
    close(descriptor);
    unlink(pattern.c_str());
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = reason;
  return descriptor >= 0;
}

/// Gives the folder with a separator at its end. Each file of the set is tried first, before any block is at work, so
/// that one that cannot be written is named as the user gave the folder, and nothing is written.
std::string createFolder(const std::string& folder) {
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    throw Error("Cannot create the folder " + inQuotes(folder) + ": " + failure.message() + ".");
  }
  for (const char* name : kCodeFiles) {
    const std::string path = std::filesystem::path(folder) / name;
    if (HqFileWriter probe; !probe.open(path)) {
      const std::string reason = std::strerror(errno);
      if (takesNewFiles(folder)) {
        throw Error("Cannot write " + path + ": " + reason + ".");
      }
      // The folder exists, so a file that cannot be made there is not missing: the folder takes none, as /proc does.
      throw Error("Cannot write into the folder " + inQuotes(folder) + ": " +
                  (errno == ENOENT ? "it takes no new files" : std::strerror(errno)) + ".");
    }
  }
  return std::filesystem::path(folder) / "";
}

/// Holds a folder against every other code pass until this one has written its whole set, so that two passes into one
/// folder at once end with the set of one of them, the later, whole. Where the system keeps no such locks the pass goes
/// on without.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : descriptor_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (descriptor_ >= 0 && flock(descriptor_, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      std::fprintf(stderr, "Waiting for another code pass into the folder %s to end.\n",
                   common::printable(inQuotes(folder)).c_str());
      while (flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
  }

 private:
  int descriptor_;
};

/// The file is one of the set being written, which is not yet in its place.
void includePrelude(const std::string& path) {
  std::string text;
  if (!HqFileSet::readBack(path, text)) {
    nyErrMsgTxt("Cannot read " + path + ": " + std::strerror(errno) + ".");
  }
  cgWriteFile(path, "#include " + inQuotes(kCgPreludeName) + '\n' + text);
}

/// A file of the folder that cannot be written, as on a full disk, is the folder's failure, not that of the block that
/// was writing it; the domain joins the folder and a name with a separator of its own.
Error asFailureOfTheFolder(const Error& error, const std::string& folder) {
  std::vector<WBError> entries = error.entries();
  const std::string written = "Cannot write " + folder;
  for (WBError& entry : entries) {
    if (entry.message.starts_with(written)) {
      if (entry.message.compare(written.size(), 1, "/") == 0) {
        entry.message.erase(written.size(), 1);
      }
      entry.blocks.clear();
    }
  }
  return Error(std::move(entries));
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
  const FolderLock lock(folder);
  HqFileSet files;
  const InScopedFunction setup("mech_cg_setup", [&](const InCall& call) { call.setResult(nyCreateString(created)); });
  // A failure told to the domain would come back wrapped as that of its call; it is told once the domain is done.
  std::optional<std::string> unfinished;
  const InScopedFunction finish("mech_cg_finish", [&](const InCall& call) {
    try {
      finishFiles(call);
    } catch (const NumerionError& failure) {
      unfinished = failure.what();
    }
  });
  try {
    for (const auto& machine : engine.machines()) {
      for (EngineBlock* block : machine->all()) {
        block->call(&BlockCallbacks::blkCGW);
      }
    }
  } catch (const Error& error) {
    throw asFailureOfTheFolder(error, created);
  }
  if (unfinished) {
    throw Error(*unfinished);
  }
  cgWriteFile(created + kModelHeaderName, modelHeader(engine, signals));
  if (!files.place()) {
    throw Error("Cannot write " + files.failedPath() + ": " + std::strerror(errno) + ".");
  }

  engine.terminate();
  compilation.end();
}

}  // namespace host
