// Hands a finished machine to the engine for one run, and takes the engine's errors back.
#include "mechanical/compiler/preparation.h"

#include <algorithm>

#include <numerion/hq.h>
#include <numerion/switches.h>

#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/compiler/machine.h"
#include "mechanical/compiler/machineio.h"
#include "mechanical/compiler/mechanismrecord.h"
#include "mechanical/core/hostcalls.h"

namespace mech {
namespace {

constexpr char kNoMachineId[] = "[0 0]";

int32_t allowedDimensions(EnvDimensionalityType dimensionality) {
  switch (dimensionality) {
    case EnvDimensionalityType::Only2D: return DIMENSION_2D;
    case EnvDimensionalityType::Only3D: return DIMENSION_3D;
    case EnvDimensionalityType::AutoDetect: return DIMENSION_2D | DIMENSION_3D;
  }
  failAssertion({}, "unknown engine dimension");
}

/// The engine's text with the block names in place of its "%s". It is no format: nothing else in it has a meaning.
std::string engineErrorText(const EngineErrorRecord& record) {
  if (!record.message) {
    return "Torvane Engine Error";
  }
  constexpr std::string_view kPlaceholder = "%s";
  std::string text = record.message;
  size_t position = 0;
  for (const char* blockName : record.blockNames) {
    position = text.find(kPlaceholder, position);
    if (position == std::string::npos) {
      break;
    }
    const std::string_view name = blockName ? blockName : "";
    text.replace(position, kPlaceholder.size(), name);
    position += name.size();
  }
  return text.substr(0, ENGINE_ERROR_MESSAGE_SIZE - 1);
}

}  // namespace

void Machine::configureBlockPorts(int modelId, int machineIndex) {
  if (!isFinished()) {
    return;
  }
  const IOParamSettings on(true);
  on.applyTo(fSensorList);
  on.applyTo(fActuatorList);

  // Undo what an earlier run has left behind; a planar one has also turned the tunable values into its plane.
  Mechanism& mechanism = fRecord->mechanism();
  fRecord->destroyEngineState();
  const bool hasRun = mechanism.destroyEngine != nullptr;
  if (hasRun) {
    fKernel->runtimeDataContext().rewriteRuntimeVector();
  }
  mechanism.engineError->pending = false;
  engineDimension();

  // Two writes, so that the host sees a change even when the pair is the old one. It may set the engine up right away.
  const std::string machineId = "[" + std::to_string(modelId) + " " + std::to_string(machineIndex) + "]";
  try {
    setMechParam(fRootGround->getName(), "MachineId", nyCreateString(kNoMachineId).get());
    setMechParam(fRootGround->getName(), "MachineId", nyCreateString(machineId).get());
  } catch (const ErrExcept&) {
    if (auto engineError = convertEngineError(*mechanism.engineError)) {
      throw std::move(*engineError);
    }
    throw;
  }

  if (isTrimming()) {
    runHostFunction("mech_constraintOutput",
                    {nyCreateString("add").get(), nyCreateDoubleScalar(fRootGround->getHandle()).get()});
  }
}

void Machine::engineDimension() {
  const bool echo = svIsFeatureEnabled(kEngineDimensionEchoSwitch) != 0;
  const int forced = svIsFeatureEnabled(kEngineDimensionSwitch);
  const bool isValid = (forced & (DIMENSION_2D | DIMENSION_3D)) != 0;
  if (!isValid && forced != 0 && echo) {
    hqPrintf("\nTorvane: Invalid setting for feature \"%s\" (%i). Resetting to %i.\n", kEngineDimensionSwitch, forced,
             0);
  }
  Mechanism& mechanism = fRecord->mechanism();
  mechanism.allowedSimulationDimensions = isValid ? forced : allowedDimensions(fEnvironment->Dimensionality);
  mechanism.echoSimulationDimension = echo;
}

void Machine::clearMachineIds() const {
  const NyPtr noMachineId = nyCreateString(kNoMachineId);
  for (const MechObj* ground : fObjects.bin(GROUND)) {
    try {
      setMechParam(ground->getName(), "MachineID", noMachineId.get());
    } catch (const ErrExcept&) {
      continue;
    }
  }
}

std::optional<ErrExcept> Machine::convertEngineError(const EngineErrorRecord& record) const {
  if (!record.pending) {
    return std::nullopt;
  }
  ErrExcept error(MC_GenericError, engineErrorText(record));
  const ObjectTable& objects = fObjects.table();
  for (const char* name : record.blockNames) {
    if (!name) {
      break;
    }
    const auto named =
        std::ranges::find_if(objects, [name](const auto& object) { return object && object->getName() == name; });
    if (named != objects.end()) {
      error.addObject((*named)->getSimObject());
    }
  }
  return error;
}

}  // namespace mech
