/*
 * Drives one plug-in block through its callbacks and owns the arrays that `bench` points to.
 * `size` has to come first, since it learns the port widths and work sizes that the connecting and
 * Jacobian methods rely on. Each callback is followed by a check that turns reported errors into
 * an exception and marks the compilation as failed.
 */
#include "host/simulation/engine_block.h"

#include <algorithm>
#include <numeric>
#include <type_traits>
#include <utility>

#include <numerion/kub.h>

#include "host/diagram/domain.h"
#include "host/diagram/error.h"

namespace host {
namespace {

const BlockCallbacks& engineCallbacks() {
  // The lookup runs once, for the first block, and all blocks share the table. If it throws, the
  // next block tries again.
  static const BlockCallbacks* const callbacks =
      KubPlugin("dynacore").function<std::remove_pointer_t<BlockCallbacksFunction>>(kBlockCallbacksSymbol)();
  return *callbacks;
}

// Zeroes the storage as well as sizing it. The pointer holds until the vector is next resized.
template <class Element>
Element* allocate(std::vector<Element>& storage, std::size_t count) {
  storage.assign(count, Element());
  return storage.data();
}

}  // namespace

EngineBlock::EngineBlock(Compilation& compilation, const MachineDescription& machine, Stage stage)
    : callbacks_(engineCallbacks()), compilation_(compilation), machine_(machine) {
  // The engine numbers its block types from 1.
  const std::array<double, 2> key{static_cast<double>(machine.modelId), static_cast<double>(machine.machineIndex)};
  // `parameters_` owns these arrays and `bench` merely borrows them, so both must live equally
  // long.
  parameters_ = {nyCreateDoubleScalar(static_cast<int>(stage) + 1), nyCreateDoubleMatrix(1, key.size(), key.data())};
  bench.model = &compilation.bench;
  bench.parameters = {{parameters_[0].get()}, {parameters_[1].get()}};
}

void EngineBlock::changeStatus(SimStatusChange status) {
  // The count taken beforehand lets just the assertions of this callback be blamed on it.
  const std::size_t assertions = hqAssertionCount();
  callbacks_.blkSimStatusChange(&bench, status);
  throwIfFailed(assertions);
}

void EngineBlock::size() {
  call(&BlockCallbacks::blkInitializeSizes);
  // `connectSensorPort` takes the first output without a check, and relies on this refusal of
  // blocks without outputs.
  if (bench.expectedParameters != std::ssize(bench.parameters) || bench.inputs.empty() || bench.outputs.empty()) {
    refusePorts();
  }
  outputs_.resize(bench.outputs.size());
  for (std::size_t port = 0; port < outputs_.size(); ++port) {
    bench.outputs[port].values = allocate(outputs_[port], bench.outputs[port].width);
  }
  // Continuous states, modes and zero crossings are missing here because `Engine::share` hands
  // them out.
  bench.discreteStates = allocate(discreteStates_, bench.sizes.discreteStates);
  bench.realWork = allocate(realWork_, bench.sizes.realWork);
  bench.integerWork = allocate(integerWork_, bench.sizes.integerWork);
  bench.pointerWork = allocate(pointerWork_, bench.sizes.pointerWork);
}

void EngineBlock::connectInputs(std::initializer_list<std::span<const double>> sources) {
  inputElements_.resize(bench.inputs.size());
  std::size_t port = 0;
  for (const std::span<const double> source : sources) {
    if (source.empty()) {
      // The port number stays put, so the next source moves up: four sources with one empty fill
      // three ports.
      continue;
    }
    if (port == bench.inputs.size() || bench.inputs[port].width != std::ssize(source)) {
      refusePorts();
    }
    bench.inputs[port].elements = allocate(inputElements_[port], source.size());
    // The block gets one pointer per element, not a copy: a source of width 3 gives `data`, `data
    // + 1` and `data + 2`. It thus sees later changes, and the source must neither move nor die.
    std::iota(inputElements_[port].begin(), inputElements_[port].end(), source.data());
    ++port;
  }
  if (port != bench.inputs.size()) {
    refusePorts();
  }
}

void EngineBlock::connectSensorPort(std::span<double> target) {
  if (target.empty()) {
    return;
  }
  if (bench.outputs.front().width != std::ssize(target)) {
    refusePorts();
  }
  // The block now writes straight into `target`, which must outlive its use; the port's own
  // storage lies idle.
  bench.outputs.front().values = target.data();
}

std::span<const double> EngineBlock::output(std::size_t port) const {
  return {bench.outputs[port].values, static_cast<std::size_t>(bench.outputs[port].width)};
}

void EngineBlock::allocateJacobian() {
  std::size_t columns = bench.sizes.continuousStates + bench.sizes.discreteStates;
  for (const InputPort& port : bench.inputs) {
    columns += port.width;
  }
  // Two states and inputs of widths 1 and 3 make 6 columns and 7 starts, the last one closing the
  // final column.
  bench.jacobian = {allocate(rowIndices_, bench.sizes.jacobianEntries), allocate(columnStarts_, columns + 1),
                    allocate(jacobianValues_, bench.sizes.jacobianEntries)};
}

void EngineBlock::completeJacobianPattern() {
  // A running maximum: an unwritten start is still 0, so 0, 2, 0, 5 becomes 0, 2, 2, 5 and column
  // 1 is empty. Without allocated storage nothing happens.
  std::partial_sum(columnStarts_.begin(), columnStarts_.end(), columnStarts_.begin(), std::ranges::max);
}

void EngineBlock::fail(bool asserted) {
  compilation_.failed = true;
  const bool recorded = asserted || wbErrorsPending();
  std::vector<WBError> errors = recorded ? takeFailure(asserted) : std::vector<WBError>();
  if (!bench.errorText.empty()) {
    // Taking the text out also clears it, or the next callback, such as `blkTerminate`, would
    // report it again.
    errors.push_back({.message = std::exchange(bench.errorText, {}), .blocks = {machine_.rootGround->fullName()}});
  }
  throw Error(std::move(errors));
}

void EngineBlock::refusePorts() const {
  compilation_.failed = true;
  throw Error("An engine block has not declared the ports that its machine needs.", {machine_.rootGround->fullName()});
}

}  // namespace host
