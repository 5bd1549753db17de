/*
 * Decides what happens around a compile from the state the model is in. The factory reads the
 * model's status and mode and picks a handler, which ModelRecord then calls at the start, after
 * each machine and at the end. The handlers that end in a run or an update first configure the
 * machines, then notify the host's scripts, and tell the viewer last if they tell it at all. The
 * handler of a failed compile only withdraws machine ids.
 */
#include "mechanical/domain/compilationhandler.h"

#include "mechanical/compiler/machine.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/core/text.h"
#include "mechanical/domain/modelrecord.h"
#include "mechanical/viewer/mechvismanager.h"

namespace mech {
namespace {

void tellViewer(double model, MechVisMessage&& message) { MechVisManager::instance().send(model, message); }

/// A diagram update.
class UpdateHandler final : public CompilationHandler {
 public:
  using CompilationHandler::CompilationHandler;

  void begin() const override { tellViewer(handle(), InitializeModelMessage()); }
  void machineCompiled(const std::shared_ptr<Machine>& machine) const override {
    tellViewer(handle(), CompileMachineMessage(machine, modelEnvironment(), true));
  }
  void end(const MachineList& machines) const override {
    configure(machines);
    ModelRecord::notify(ModelRecord::Action::kUpdate, handle());
    tellViewer(handle(), UpdateModelMessage());
  }
};

/// A run inside the host.
class SimulationHandler final : public CompilationHandler {
 public:
  using CompilationHandler::CompilationHandler;

  void begin() const override { tellViewer(handle(), InitializeModelMessage()); }
  void machineCompiled(const std::shared_ptr<Machine>& machine) const override {
    // A machine may have no mechanism, and then there are no hooks to switch off.
    if (Mechanism* mechanism = machine->getMechanism()) {
      mechanism->visualizationHooks->enabled = false;
    }
    tellViewer(handle(), CompileMachineMessage(machine, modelEnvironment(), false));
  }
  void end(const MachineList& machines) const override {
    configure(machines);
    ModelRecord::notify(ModelRecord::Action::kStart, handle());
    tellViewer(handle(), StartModelMessage());
  }
};

// Acceleration makes no difference to the machines.
using NormalSimulationHandler = SimulationHandler;
using AcceleratorSimulationHandler = SimulationHandler;

/// A run outside the host, which the viewer cannot follow.
class ExternalSimulationHandler final : public CompilationHandler {
 public:
  using CompilationHandler::CompilationHandler;

  // With no begin() or machineCompiled() of its own, this handler falls back on the empty ones of
  // the base class, so the viewer hears nothing of the compile.
  void end(const MachineList& machines) const override {
    configure(machines);
    ModelRecord::notify(ModelRecord::Action::kStart, handle());
  }
};

std::string lowerCaseParam(double handle, const char* name) {
  return lowerCase(nyArrayToString(getParam(handle, name).get()));
}

}  // namespace

// Positions count from 0 in the order of the list that ModelRecord::finish() passes on, which is
// also the list that ModelRecord::findMachine() indexes. Reordering the machines in between would
// make the two disagree.
void CompilationHandler::configure(const MachineList& machines) const {
  int machineIndex = 0;
  for (const auto& machine : machines) {
    machine->configureBlockPorts(fModelId, machineIndex++);
  }
}

// It never calls configure(), so the model id of -1 that its constructor passes on is not used.
void FailingCompilationHandler::end(const MachineList& machines) const {
  for (const auto& machine : machines) {
    machine->clearMachineIds();
  }
}

std::unique_ptr<CompilationHandler> createCompilationHandler(int modelId, double handle) {
  // The status is tested before the mode: a model in "normal" mode that is updating gets the
  // update handler, not the simulation handler.
  if (lowerCaseParam(handle, "SimulationStatus") == "updating") {
    return std::make_unique<UpdateHandler>(modelId, handle, getModelEnvironment(handle));
  }
  const std::string mode = lowerCaseParam(handle, "SimulationMode");
  if (mode == "normal") {
    return std::make_unique<NormalSimulationHandler>(modelId, handle, getModelEnvironment(handle));
  }
  if (mode == "accelerator") {
    return std::make_unique<AcceleratorSimulationHandler>(modelId, handle, getModelEnvironment(handle));
  }
  if (mode == "external") {
    return std::make_unique<ExternalSimulationHandler>(modelId, handle, getModelEnvironment(handle));
  }
  failAssertion({}, "unknown simulation mode");
}

}  // namespace mech
