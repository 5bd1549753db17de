#pragma once

#include <memory>
#include <vector>

#include <wirebench/benchstruct.h>
#include <wirebench/errors.h>

#include "host/diagram/machine_description.h"
#include "host/diagram/networks.h"

namespace host {

/// A compiled model, from the domain's first callback to its last. The machines exist for as long as this does.
class Compilation {
 public:
  enum class Purpose { kUpdate, kRun };

  /// Compiles, or throws every error that the compile gave.
  Compilation(Model& model, Purpose purpose);
  Compilation(const Compilation&) = delete;
  Compilation& operator=(const Compilation&) = delete;
  /// Ends the compile if that is still to do. Its errors would hide an earlier one, and are dropped.
  ~Compilation() { conclude(); }

  Model& model() const { return model_; }
  /// In file order.
  const std::vector<MachineDescription>& machines() const { return machines_; }
  /// The model's "SimulationStatus".
  const char* status() const { return purpose_ == Purpose::kUpdate ? "updating" : "running"; }

  /// Makes the domain's last callback, once.
  void end();

  /// What the engine blocks share.
  BenchModel bench;
  /// The domain keeps no machine of a model whose compile or run has failed.
  bool failed = false;

 private:
  void compile();
  std::vector<WBError> conclude();

  Model& model_;
  Purpose purpose_;
  std::vector<std::unique_ptr<Network>> networks_;
  std::vector<MachineDescription> machines_;
};

}  // namespace host
