#pragma once

#include <array>
#include <span>
#include <vector>

#include <numerion/hq.h>
#include <wirebench/benchstruct.h>

#include "host/diagram/compilation.h"

namespace host {

/// One block of the plug-in "dynacore", with the storage that the host owes it.
class EngineBlock {
 public:
  using Callback = void (*BlockCallbacks::*)(Benchstruct*);

  EngineBlock(Compilation& compilation, const MachineDescription& machine, Stage stage);
  EngineBlock(const EngineBlock&) = delete;
  EngineBlock& operator=(const EngineBlock&) = delete;

  /// Makes a callback, as in `call(&BlockCallbacks::blkOutputs)`, and throws the errors that it gives.
  void call(Callback callback) {
    const std::size_t assertions = hqAssertionCount();
    (callbacks_.*callback)(&bench);
    throwIfFailed(assertions);
  }
  void changeStatus(SimStatusChange status);

  /// Has the block declare its ports and sizes, and gives it its outputs and its work.
  void size();
  /// Points the input ports, in order, at the values that feed them. Empty ones stand for ports that do not exist.
  void connectInputs(std::initializer_list<std::span<const double>> sources);
  /// Has the first output port write to `target`, unless that is empty: then the block has no such port.
  void connectSensorPort(std::span<double> target);
  std::span<const double> output(std::size_t port) const;

  void allocateJacobian();
  /// Fills in the column starts that blkStart has left unwritten.
  void completeJacobianPattern();

  Benchstruct bench;

 private:
  void throwIfFailed(std::size_t assertionsBefore) {
    if (wbErrorsPending() || !bench.errorText.empty() || hqAssertionCount() != assertionsBefore) [[unlikely]] {
      fail(hqAssertionCount() != assertionsBefore);
    }
  }
  [[noreturn]] void fail(bool asserted);
  [[noreturn]] void refusePorts() const;

  const BlockCallbacks& callbacks_;
  Compilation& compilation_;
  const MachineDescription& machine_;
  std::array<NyPtr, 2> parameters_;

  std::vector<std::vector<const double*>> inputElements_;
  std::vector<std::vector<double>> outputs_;
  std::vector<double> discreteStates_;
  std::vector<double> realWork_;
  std::vector<int32_t> integerWork_;
  std::vector<void*> pointerWork_;

  std::vector<int32_t> rowIndices_;
  std::vector<int32_t> columnStarts_;
  std::vector<double> jacobianValues_;
};

}  // namespace host
