/*
 * Links a block to its mechanism through a function table whose address the compiler hands over as
 * text. The block's parameters form the key, and the table turns the key into a mechanism. Errors
 * travel the other way: the recorded one is copied into the mechanism's record, marked pending,
 * and passed on through the mechanism's callback.
 */
#include "dynacore/dynacore_common/block/binding.h"

#include <numerion/kub.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "common/records/engine_exports.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/memory.h"

namespace dynacore {
namespace {

/// Truncates towards zero. What no integer can hold counts as 0.
int32_t toInteger(double value) {
  // The test comes first because casting a value out of range is undefined. NaN fails the
  // comparison and gives 0 too, while -2.9 gives -2.
  return std::abs(value) <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(value) : 0;
}

std::span<const double> parameterValues(const Benchstruct& block, std::size_t place) {
  if (place >= block.parameters.size() || !nyIsFullDouble(block.parameters[place].value)) return {};
  return nyGetDoubles(block.parameters[place].value);
}

const CompilerExports* askForCompilerExports() {
  const NyPtr name = nyCreateString("TorvaneCompilerExports");
  const nyArray* const arguments[] = {name.get()};
  NyPtr text;
  if (kubCallNumerion({&text, 1}, arguments, "feature") != 0 || !nyIsChar(text.get())) return nullptr;

  void* address = nullptr;
  // Text printed from a pointer can be read back only within the same process.
  return std::sscanf(nyArrayToString(text.get()).c_str(), "%p", &address) == 1
             ? static_cast<const CompilerExports*>(address)
             : nullptr;
}

/// Null while the compiler is not loaded.
const CompilerExports* getCompilerExports() {
  static const CompilerExports* exports = nullptr;
  // Only a found table is kept. After a failure the next call asks again, so a compiler loaded
  // later is still noticed.
  if (exports == nullptr) exports = askForCompilerExports();
  return exports;
}

}  // namespace

KFunctionType readKFunctionType(const Benchstruct& block) {
  const std::span<const double> values = parameterValues(block, 0);
  // A missing parameter gives 0, which matches none of the enumerators.
  return static_cast<KFunctionType>(values.empty() ? 0 : toInteger(values[0]));
}

MachineKey readMachineKeys(const Benchstruct& block) {
  const std::span<const double> values = parameterValues(block, 1);
  return values.size() > 1 ? MachineKey{toInteger(values[0]), toInteger(values[1])} : MachineKey{};
}

void notifyCompilerExports(bool loaded) {
  if (const CompilerExports* exports = getCompilerExports()) exports->setEngineLoaded(loaded);
}

Mechanism* findMechanism(const Benchstruct& block) {
  const MachineKey key = readMachineKeys(block);
  // A model id of 0 ends the lookup before the compiler is asked.
  const CompilerExports* exports = key.modelId != 0 ? getCompilerExports() : nullptr;
  Mechanism* mechanism = exports != nullptr ? exports->getMechanism(key.modelId, key.machineIndex) : nullptr;
  if (mechanism != nullptr) installAllocator(mechanism->allocator);
  return mechanism;
}

Mechanism* cachedMechanism(Benchstruct& block) {
  if (block.pointerWork == nullptr) return findMechanism(block);
  // A null result is not remembered, so the search repeats until it succeeds. After that the
  // lookup is skipped, and with it the installing of the allocator.
  if (block.pointerWork[0] == nullptr) block.pointerWork[0] = findMechanism(block);
  return static_cast<Mechanism*>(block.pointerWork[0]);
}

void reportEngineError(Benchstruct& block) {
  Mechanism* mechanism = findMechanism(block);
  if (mechanism == nullptr) {
    block.errorText = kUnexplainedError;
    return;
  }

  // Each machine keeps its own copy, which other machines' errors leave alone.
  EngineErrorRecord& kept = *mechanism->engineError;
  if (const EngineErrorRecord& recorded = *getErrorMsg(); recorded.message != nullptr) {
    kept = recorded;
    // The assignment above copied the pointer as it stood, so it must be turned to this record's
    // own text.
    kept.message = kept.text;
  } else if (!kept.pending || kept.message == nullptr) {
    // Reached when nothing was recorded and no pending message can be repeated.
    kept = {.message = kUnexplainedError};
  }
  // Set after the branches, since both assignments replace the whole record, this flag included.
  kept.pending = true;
  clearErrorMsg();
  mechanism->errorCallback(mechanism);
}

bool reportPendingError(Benchstruct& block, const Mechanism& mechanism) {
  if (!mechanism.engineError->pending) return false;
  // With the recorded error gone, the call below finds nothing new and raises the pending one
  // unchanged.
  clearErrorMsg();
  reportEngineError(block);
  return true;
}

bool isCodeBuild(const BenchModel& model) {
  const CodeGenKind kind = model.codeGenKind;
  return model.simulationMode == SimulationMode::kCodeGeneration &&
         (kind == CodeGenKind::kProgram || kind == CodeGenKind::kLibrary || kind == CodeGenKind::kReferencedModel);
}

}  // namespace dynacore
