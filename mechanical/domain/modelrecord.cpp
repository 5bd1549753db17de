/*
 * Takes a block diagram from one compile to the next while reusing the machines that still fit.
 * begin() indexes the previous machines by kernel, compileMachine() takes a match from that index
 * or compiles anew, and finish() swaps the new list in and hands it to the handler. An open
 * compile is marked by fHandler, while fBusy also covers the run that follows. An error in
 * compileMachine(), or an end() or close() without finish(), goes through fail(), which uses the
 * same finish() with a handler that withdraws ids.
 */
#include "mechanical/domain/modelrecord.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include <wirebench/errors.h>

#include "mechanical/codegen/modelcode.h"
#include "mechanical/compiler/machine.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/core/nycleaner.h"
#include "mechanical/runtime/rtuserdata.h"
#include "mechanical/viewer/mechvismanager.h"

namespace mech {
namespace {

/// Runs every step, whichever of them fail, and then raises the first error.
void runAll(std::initializer_list<std::function<void()>> steps) {
  // If the first and third of three steps throw, the second still runs and the first step's error
  // is the one raised.
  std::exception_ptr firstError;
  for (const auto& step : steps) {
    try {
      step();
    } catch (...) {
      firstError = firstError ? firstError : std::current_exception();
    }
  }
  if (firstError) {
    std::rethrow_exception(firstError);
  }
}

void warnOfPartialTrimming(const MachineList& machines) {
  // Only a mixture warns: an empty list, or one where all or none of the machines trim, stays
  // silent.
  if (std::ranges::any_of(machines, &Machine::isTrimming) && !std::ranges::all_of(machines, &Machine::isTrimming)) {
    wbWarning(MC_InconsistentTrimmingSettings);
  }
}

}  // namespace

// Comparing by checksum and not by address lets a freshly read kernel find the old machine's
// kernel.
bool ModelRecord::KernelLess::operator()(const MachineKernel* a, const MachineKernel* b) const {
  return kernelChecksumLess(*a, *b);
}

ModelRecord::ModelRecord(double handle, int id)
    : fId(id), fHandle(handle), fName(nyArrayToString(getParam(handle, "Name").get())) {}

void ModelRecord::begin(const std::string& modelName) {
  // A compile that does not start leaves the record as it was, and the host need not end it.
  const bool wasBusy = std::exchange(fBusy, true);
  try {
    // The kept machines' kernels were built under the old name, so a renamed model starts without
    // them.
    if (modelName != fName) {
      clear();
      fName = modelName;
    }
    qvAssert(!fHandler, "!handler");
    fCompileFinished = false;
    // The handler stays local until the end, so a throw before then leaves fHandler null and the
    // record between compiles.
    auto handler = createCompilationHandler(fId, fHandle);
    handler->begin();

    qvAssert(fSuccessfulMachines.empty(), "successfulMachines.empty()");
    qvAssert(fCompilationMap.empty(), "compilationMap.empty()");
    // Of machines whose kernels compare equal only the first is kept for reuse.
    for (const auto& machine : fCompiledMachines) {
      // The key points into the machine that the entry itself holds, so it lives as long as the
      // entry.
      fCompilationMap.try_emplace(&machine->getKernel(), machine);
    }
    fHandler = std::move(handler);
  } catch (...) {
    fBusy = wasBusy;
    throw;
  }
}

void ModelRecord::compileMachine(const QVMachineData* machineData) {
  qvAssert(fHandler != nullptr, "handler");
  try {
    auto kernel = std::make_unique<MachineKernel>(machineData, fHandle, fName, fHandler->modelEnvironment());
    kernel->build();
    std::shared_ptr<Machine> machine = takeKeptMachine(*kernel);
    if (machine) {
      // The machine keeps its own kernel and takes over only the parameter values; the fresh
      // kernel is dropped on leaving this block.
      reuseMachine(*kernel, *machine);
    } else {
      machine = std::make_shared<Machine>(std::move(kernel));
      machine->compile();
    }
    // A reused machine may have been finished by an earlier compile, and is then not finished
    // again.
    if (fHandler->isOk() && !machine->isFinished()) {
      machine->finish();
    }
    fHandler->machineCompiled(machine);
    fSuccessfulMachines.push_back(machine);
  } catch (...) {
    // fail() swallows its own errors, so the throw below passes on the one that led here.
    fail();
    throw;
  }
}

/// The previous compile's machine for the same network, if it will still do.
std::shared_ptr<Machine> ModelRecord::takeKeptMachine(MachineKernel& kernel) {
  // An equal checksum is not enough, as the machine must also accept the kernel. One that is
  // refused stays in the map, and finish() lets it go.
  const auto kept = fCompilationMap.find(&kernel);
  if (kept == fCompilationMap.end() || !kept->second->canStandFor(kernel)) {
    return nullptr;
  }
  // Taking the entry out keeps two networks with equal kernels from sharing one machine: the
  // second finds nothing and is compiled.
  return std::move(fCompilationMap.extract(kept).mapped());
}

void ModelRecord::reuseMachine(MachineKernel& kernel, Machine& machine) const {
  if (kernel.isLoneBlock()) {
    return;
  }
  try {
    machine.getKernel().runtimeDataContext().update(kernel.runtimeDataContext().getParameterVector());
  } catch (...) {
    // The machine has left the map and is not yet among the successful ones, so fail() would not
    // reach it; its ids have to be withdrawn here.
    machine.clearMachineIds();
    throw;
  }
}

void ModelRecord::finish() {
  qvAssert(fHandler != nullptr, "handler");
  // Moving the handler out first makes fHandler null however this method ends, which clear() and
  // the next begin() insist on.
  const std::unique_ptr<CompilationHandler> handler = std::move(fHandler);

  // The new list takes the place of the old; what it has not taken over is destroyed.
  fCompilationMap.clear();
  fCompileEntries.clear();
  // Sorting by pointer allows the binary search below, and the old order is no longer needed. With
  // old machines A and B and new ones B and C, B is marked as reused and C is not.
  std::ranges::sort(fCompiledMachines);
  for (const auto& machine : fSuccessfulMachines) {
    fCompileEntries.push_back({machine->hasBlocks() ? machine->getRootGround().getHandle() : kNoHandle,
                               std::ranges::binary_search(fCompiledMachines, machine)});
  }
  // This must follow the loop above, which still needs the old list.
  fCompiledMachines = std::exchange(fSuccessfulMachines, {});

  warnOfPartialTrimming(fCompiledMachines);
  handler->end(fCompiledMachines);
  // Set last, so that a handler that throws leaves generateCode() with nothing to do.
  fCompileFinished = true;
}

void ModelRecord::end() {
  // Ending calls back into scripts, also after a compile that failed and left the record idle.
  fBusy = true;
  try {
    // A handler still in place means that finish() was never reached.
    if (fHandler) {
      fail();
    } else {
      endRun();
    }
  } catch (...) {
    fBusy = false;
    throw;
  }
  fBusy = false;
}

void ModelRecord::endRun() {
  const auto stopViewer = [this] {
    StopModelMessage stop;
    MechVisManager::instance().send(fHandle, stop);
  };
  // A model that has failed compiles every machine anew next time.
  const auto clearAfterErrors = [this] {
    if (qvHaveErrors()) {
      clear();
    }
  };
  // Clearing comes last, after the viewer and the scripts have been told. It needs fHandler to be
  // null, which holds both in end() and after the finish() in fail().
  runAll({stopViewer, [this] { notify(Action::kStop, fHandle); }, clearAfterErrors});
}

/// Abandons the open compile and ends it, so that the record is idle afterwards. An error of its own would only hide
/// the one that led here, so it is dropped.
void ModelRecord::fail() {
  try {
    // The machines that were not asked for yet stay the record's, so that their grounds' ids are withdrawn too.
    for (const auto& [kernel, machine] : std::exchange(fCompilationMap, {})) {
      fSuccessfulMachines.push_back(machine);
    }
    fHandler = std::make_unique<FailingCompilationHandler>(fHandle);
    // The run is ended even if finish() throws.
    runAll({[this] { finish(); }, [this] { endRun(); }});
  } catch (...) {
    // When winding up fails too, everything is dropped, because the next begin() asserts that the
    // map and the list of successful machines are empty.
    fHandler.reset();
    fCompilationMap.clear();
    fSuccessfulMachines.clear();
    fCompiledMachines.clear();
  }
  fBusy = false;
}

void ModelRecord::clear() {
  qvAssert(!fHandler, "!handler");
  // The list is emptied first, so the record holds no machines even if withdrawing an id throws.
  // The machines themselves last until the loop is over.
  for (const auto& machine : std::exchange(fCompiledMachines, {})) {
    machine->clearMachineIds();
  }
}

void ModelRecord::requireIdle(std::string_view action) const {
  if (fBusy) {
    throw ErrExcept(MC_GenericError, "The model \"" + fName + "\" cannot be " + std::string(action) +
                                         " while it is compiling or running.");
  }
}

void ModelRecord::close() {
  // clear() asserts that no compile is open, so an open one has to be wound up first.
  if (fHandler) {
    fail();
  }
  clear();
}

void ModelRecord::generateCode() {
  if (!fCompileFinished) {
    return;
  }
  std::vector<Machine*> machines(fCompiledMachines.size());
  std::ranges::transform(fCompiledMachines, machines.begin(), [](const auto& machine) { return machine.get(); });
  generateModelCode(fHandle, machines);
  // A throw from generateModelCode() skips this, so the flag stays set and the model is not ended.
  fCompileFinished = false;
  end();
}

void ModelRecord::notify(Action action, double handle) {
  // The texts are indexed by the value of Action, so they must keep its order.
  constexpr const char* kActionTexts[] = {"start", "update", "stop"};
  runHostFunction("mech_blkNotify",
                  {nyCreateString(kActionTexts[static_cast<int>(action)]).get(), nyCreateDoubleScalar(handle).get()});
}

// The rows come from the last finish(), and clear() does not remove them.
NyPtr ModelRecord::compileData() const {
  NyPtr data = nyCreateStructMatrix(fCompileEntries.size(), 1, {"RepresentitiveBlock", "Reused"});
  for (size_t i = 0; i < fCompileEntries.size(); ++i) {
    nySetField(data.get(), i, "RepresentitiveBlock", nyCreateDoubleScalar(fCompileEntries[i].representativeBlock));
    nySetField(data.get(), i, "Reused", nyCreateLogicalScalar(fCompileEntries[i].reused));
  }
  return data;
}

NyPtr ModelRecord::expressionData() const {
  if (fHandler) {
    return nullptr;
  }
  NyPtr data = nyCreateStructMatrix(fCompiledMachines.size(), 1, {"Root", "Expressions", "Indexes"});
  for (size_t i = 0; i < fCompiledMachines.size(); ++i) {
    const Machine& machine = *fCompiledMachines[i];
    RTUserDataList parameters;
    machine.getKernel().runtimeDataContext().collectUserData(parameters);

    std::vector<std::string> expressions;
    // The two columns lie one after the other. With 3 parameters, the one in row 1 has its first
    // index at position 1 and its end index at position 4.
    std::vector<double> indexes(2 * parameters.size());
    for (const RTUserData& parameter : parameters) {
      const size_t row = expressions.size();
      indexes[row] = static_cast<double>(parameter.firstIndex);
      indexes[row + parameters.size()] = static_cast<double>(parameter.endIndex);
      expressions.push_back(parameter.getDialogText());
    }
    nySetField(data.get(), i, "Root", nyCreateString(machine.hasBlocks() ? machine.getRootGround().getName() : ""));
    nySetField(data.get(), i, "Expressions", createStringCell(expressions));
    nySetField(data.get(), i, "Indexes", nyCreateDoubleMatrix(parameters.size(), 2, indexes.data()));
  }
  return data;
}

NyPtr ModelRecord::machineData(int machineIndex) const {
  const Machine* machine = findMachine(machineIndex);
  return machine ? machine->exportMachineArray() : nullptr;
}

Mechanism* ModelRecord::runtimeRecord(int machineIndex) const {
  const Machine* machine = findMachine(machineIndex);
  return machine ? machine->getMechanism() : nullptr;
}

// With two machines, 0 and 1 give a machine, while 2 and -1 give null. During a compile this is
// still the list of the last finished one.
const Machine* ModelRecord::findMachine(int machineIndex) const {
  const bool exists = machineIndex >= 0 && machineIndex < std::ssize(fCompiledMachines);
  return exists ? fCompiledMachines[machineIndex].get() : nullptr;
}

}  // namespace mech
