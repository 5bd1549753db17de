#pragma once

#include <memory>
#include <vector>

#include "mechanical/environment/modelenvironment.h"

namespace mech {

class Machine;

/// Machines are shared only while a compile hands them from the previous list to the next; the viewer just watches.
using MachineList = std::vector<std::shared_ptr<Machine>>;

/// What happens around one compile of a model, which depends on what the host compiles it for.
class CompilationHandler {
 public:
  CompilationHandler(int modelId, double handle, const ModelEnvironment& modelEnvironment)
      : fModelId(modelId), fHandle(handle), fModelEnvironment(modelEnvironment) {}
  virtual ~CompilationHandler() = default;

  const ModelEnvironment& modelEnvironment() const { return fModelEnvironment; }

  /// Whether machines are to be finished for the engine.
  virtual bool isOk() const { return true; }
  virtual void begin() const {}
  /// After each network, whether its machine is new or reused.
  virtual void machineCompiled(const std::shared_ptr<Machine>& /*machine*/) const {}
  virtual void end(const MachineList& machines) const = 0;

 protected:
  double handle() const { return fHandle; }
  /// Prepares each machine for a run, under its position in the list.
  void configure(const MachineList& machines) const;

 private:
  int fModelId;
  double fHandle;
  ModelEnvironment fModelEnvironment;
};

/// Winds up a compile that has failed: no engine block will find a machine.
class FailingCompilationHandler final : public CompilationHandler {
 public:
  explicit FailingCompilationHandler(double handle) : CompilationHandler(-1, handle, getModelEnvironment(handle)) {}

  bool isOk() const override { return false; }
  void end(const MachineList& machines) const override;
};

/// The handler for the model's "SimulationStatus" and "SimulationMode".
std::unique_ptr<CompilationHandler> createCompilationHandler(int modelId, double handle);

}  // namespace mech
