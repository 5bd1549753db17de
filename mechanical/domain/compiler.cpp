/*
 * Connects the host's compile callbacks to the model directory. The begin, finish and end
 * callbacks, and the one for an ordinary network, each run a ModelManager step inside a guard,
 * with the host's cleanup function called as the step is left. A network with a back door goes to
 * upDate() instead, without that cleanup.
 */
#include "mechanical/domain/compiler.h"

#include "mechanical/core/entrypoint.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/domain/backdoor.h"
#include "mechanical/domain/modelmanager.h"

namespace mech {
namespace {

/// Runs the host's cleanup function when a callback's work ends, however it ends.
class HostCleanup {
 public:
  // The function is looked up before the step starts, so the destructor has only to call it.
  HostCleanup() : fFunction(evalHostFunction("mech_cleanup")) {}
  HostCleanup(const HostCleanup&) = delete;
  HostCleanup& operator=(const HostCleanup&) = delete;
  ~HostCleanup() { runHostFunction("callfun", {fFunction.get()}, Quiet::Yes); }

 private:
  NyPtr fFunction;
};

template <class Argument>
WBError* runCompileStep(void (ModelManager::*step)(Argument), Argument argument) {
  return guardDomainCall([&] {
    const HostCleanup cleanup;
    (ModelManager::instance().*step)(argument);
  });
}

}  // namespace

WBError* domainBeginCompile(const char* modelName) { return runCompileStep(&ModelManager::beginCompile, modelName); }

WBError* domainMachineCallback(const QVMachineData* machineData) {
  if (machineData && !qvGetMachineBackDoor(machineData)) {
    return runCompileStep(&ModelManager::compileMachine, machineData);
  }
  return guardDomainCall([machineData] {
    // Null also takes this path, so that the assertion is raised inside the guard and not in the
    // host's callback.
    qvAssert(machineData != nullptr, "machineData != NULL");
    upDate(machineData, *qvGetMachineBackDoor(machineData));
  });
}

WBError* domainFinishCompile(const char* modelName) { return runCompileStep(&ModelManager::finishCompile, modelName); }

WBError* domainEndCompile(const char* modelName) { return runCompileStep(&ModelManager::endCompile, modelName); }

}  // namespace mech
