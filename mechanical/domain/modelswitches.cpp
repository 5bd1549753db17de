// The host switches through which scripts and the engine reach the compiled models.
#include <array>
#include <cstdio>
#include <limits>
#include <optional>

#include <numerion/switches.h>

#include "common/records/binding.h"
#include "mechanical/compiler/mechanismrecord.h"
#include "mechanical/compiler/preparation.h"
#include "mechanical/core/entrypoint.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/core/text.h"
#include "mechanical/domain/modelmanager.h"

namespace mech {
namespace {

/// Returns true after an error, whose text it leaves in the buffer.
uint8_t compilerExportGenerateCode(int32_t modelId, char* errorText, int32_t errorTextSize) {
  std::optional<std::string> error;
  const char* fault = guardEntryPoint([modelId] { ModelManager::instance().getModel(modelId).generateCode(); },
                                      [&](const QVException& exception) { error = exception.messageText(); });
  if (fault) {
    error = fault;
  }
  if (error && errorTextSize > 0) {
    std::snprintf(errorText, errorTextSize, "%s", error->c_str());
  }
  return error.has_value();
}

Mechanism* compilerExportGetMechanism(int32_t modelId, int32_t machineIndex) {
  Mechanism* mechanism = nullptr;
  guardEntryPoint([&] { mechanism = ModelManager::instance().getModel(modelId).runtimeRecord(machineIndex); },
                  [](const QVException&) {});
  if (mechanism) {
    mechanism->codeGenCallback = compilerExportGenerateCode;
  }
  return mechanism;
}

void compilerExportSetEngineLoaded(uint8_t loaded) { MechanismRecord::setEngineLoaded(loaded != 0); }

constexpr CompilerExports kCompilerExports = {compilerExportGetMechanism, compilerExportSetEngineLoaded};

/// A script's number as an id or an index, truncated; -1, which names nothing, if it can be neither.
int toIndex(double value) {
  return value > -1 && value < std::numeric_limits<int>::max() ? static_cast<int>(value) : -1;
}

/// (block or diagram) -> the tunable parameters of each machine
void onTorvaneExpressionDataFeature(const InCall& call) {
  if (call.inputs.size() != 1) {
    throw ErrExcept(MC_GenericError, "wrong number of input arguments.");
  }
  call.setResult(ModelManager::instance().findOrCreate(rootModelHandle(call.inputs[0])).expressionData());
}

/// () -> the address of the table, as text
void onTorvaneCompilerExportsFeature(const InCall& call) {
  std::array<char, 64> address{};
  std::snprintf(address.data(), address.size(), "%p", static_cast<const void*>(&kCompilerExports));
  call.setResult(nyCreateString(address.data()));
}

/// ([model id, machine index]) -> the machine's description
void onTorvaneMachineDataFeature(const InCall& call) {
  const std::span<const double> pair = nyGetDoubles(call.inputs.empty() ? nullptr : call.inputs[0]);
  if (call.outputCount == 0 || pair.size() < 2) {
    return;
  }
  if (const ModelRecord* record = ModelManager::instance().findModel(toIndex(pair[0]))) {
    call.setResult(record->machineData(toIndex(pair[1])));
  }
}

/// ("remove", "clear" or "compiledata"; block or diagram)
void onTorvaneChecksumFeature(const InCall& call) {
  const double model = call.inputs.size() < 2 ? kNoHandle : rootModelHandle(call.inputs[1]);
  if (model == kNoHandle) {
    return;
  }
  ModelManager& manager = ModelManager::instance();
  const std::string command = lowerCase(nyArrayToString(call.inputs[0]));
  if (command == "remove") {
    manager.remove(model);
  } else if (command == "clear") {
    ModelRecord& record = manager.findOrCreate(model);
    record.requireIdle("cleared");
    record.clear();
  } else if (command == "compiledata" && call.outputCount > 0) {
    call.setResult(manager.findOrCreate(model).compileData());
  }
}

[[maybe_unused]] const bool kSwitchesRegistered[] = {
    svRegisterFeature(kEngineDimensionEchoSwitch, 0),
    svRegisterFeature(kEngineDimensionSwitch, 0),
    svRegisterFeature("TorvaneModeIteration", 1),
    registerGuardedSwitch("TorvaneExpressionData", onTorvaneExpressionDataFeature),
    registerGuardedSwitch("TorvaneCompilerExports", onTorvaneCompilerExportsFeature),
    registerGuardedSwitch("TorvaneMachineData", onTorvaneMachineDataFeature),
    registerGuardedSwitch("TorvaneChecksum", onTorvaneChecksumFeature),
};

}  // namespace
}  // namespace mech
