// The record that an engine block leaves for the host's code generator.
#include "dynacore/dynacore_common/block/binding.h"
#include "dynacore/dynacore_common/block/callbacks.h"
#include "dynacore/dynacore_common/setup/methods.h"

namespace dynacore {
namespace {

/// Null for an analysis that no code is generated for.
const char* analysisModeText(int mode) {
  switch (mode) {
    case ANALYSIS_FORWARD_DYNAMICS: return "DYNAMICS";
    case ANALYSIS_KINEMATICS: return "KINEMATICS";
    case ANALYSIS_INVERSE_DYNAMICS: return "INVERSE_DYNAMICS";
    default: return nullptr;
  }
}

/// One text for each method identifier: its own if the machine uses it, else "NULL".
CodeGenSetting::TextVector methodList(const Mechanism& mechanism) {
  std::string text = "[";
  for (int identifier = 0; identifier < kMethodIdentifierCount; ++identifier) {
    const bool used = mechanism.table != nullptr && mechanism.table[identifier] != 0;
    text += identifier > 0 ? ", \"" : "\"";
    text += used ? methodIdentifierText(identifier) : "NULL";
    text += '"';
  }
  return {text + "]", kMethodIdentifierCount};
}

/// Has the compiler write the model's code. False, with the block's error set, when it could not.
bool generateModelCode(Benchstruct& block, const Mechanism& mechanism) {
  char message[ENGINE_ERROR_MESSAGE_SIZE] = {};
  if (mechanism.codeGenCallback == nullptr ||
      !mechanism.codeGenCallback(readMachineKeys(block).modelId, message, ENGINE_ERROR_MESSAGE_SIZE)) {
    return true;
  }
  block.errorText = message;
  return false;
}

}  // namespace

void blkCGW(Benchstruct* block) {
  const Mechanism* mechanism = cachedMechanism(*block);
  if (mechanism == nullptr || !isCodeBuild(*block->model)) return;
  const MachineData& machine = *mechanism->data;
  const char* mode = analysisModeText(machine.mode);
  if (mode == nullptr) {
    block->errorText = "Invalid Torvane analysis mode for code generation";
    return;
  }

  // Generating code ends the model, so the settings are taken first.
  const KFunctionType type = readKFunctionType(*block);
  std::vector<CodeGenSetting> settings{{"AnalysisMode", mode},
                                       {"CodeGenID", mechanism->codeGenID},
                                       {"KFunctionType", static_cast<int32_t>(type)},
                                       {"HaveEvents", int32_t{machine.haveEvents}},
                                       {"NumStates", machine.numBlock1States}};
  if (type == KFunctionType::Kinematic) {
    settings.push_back({"Methods", methodList(*mechanism)});
    if (!generateModelCode(*block, *mechanism)) return;
  }
  block->codeGenSettings = std::move(settings);
}

}  // namespace dynacore
