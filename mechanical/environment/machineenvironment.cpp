#include "mechanical/environment/machineenvironment.h"

#include <algorithm>

#include "mechanical/core/hostcalls.h"
#include "mechanical/environment/environmentdefn.h"
#include "mechanical/registry/mechapplication.h"

namespace mech {
namespace {

/// The texts of an enumeration's items, by value.
using Items = std::span<const char* const>;

constexpr const char* kAnalysisTypes[] = {"Forward dynamics", "Inverse dynamics", "Kinematics", "Trimming"};
constexpr const char* kDimensionalities[] = {"2D Only", "3D Only", "Auto-detect"};
constexpr const char* kConstraintSolvers[] = {"Stabilizing", "Tolerancing", "Machine precision"};
constexpr const char* kPerturbationTypes[] = {"Adaptive", "Fixed"};

template <class Enum>
const char* itemName(Items items, Enum value) {
  const auto index = static_cast<size_t>(value);
  return index < items.size() ? items[index] : nullptr;
}

template <class Enum>
std::optional<Enum> itemValue(Items items, std::string_view text) {
  const auto found = std::find(items.begin(), items.end(), text);
  return found == items.end() ? std::nullopt : std::optional(static_cast<Enum>(found - items.begin()));
}

const XOClass& declareClass() {
  constexpr SettingGroup kParameters{MC_ParametersGroup, MC_ParametersGroupDescription};
  constexpr SettingGroup kConstraints{MC_ConstraintGroup, MC_ConstraintGroupDescription};
  constexpr SettingGroup kLinearization{MC_LinearizationGroup, MC_LinearizationGroupDescription};
  constexpr SettingGroup kVisualization{MC_MachineVisualizationGroup, MC_MachineVisualizationGroupDescription};

  using Env = MachineEnvironment;
  return EnvironmentBinder<Env>(getMechApplication().addClass("MachineEnvironment"))
      .setting("Gravity", &Env::Gravity, kParameters, MC_GravityLabel)
      .setting("GravityUnits", &Env::GravityUnits, kParameters, MC_GravityUnitsLabel)
      .setting("GravityAsSignal", &Env::GravityAsSignal, kParameters, MC_GravityAsSignalLabel)
      .setting("Dimensionality", &Env::Dimensionality, kParameters, MC_DimensionalityLabel,
               registerEnum("EnvDimensionalityType", kDimensionalities))
      .setting("AnalysisType", &Env::AnalysisType, kParameters, MC_AnalysisTypeLabel,
               registerEnum("EnvAnalysisType", kAnalysisTypes))
      .setting("LinearAssemblyTolerance", &Env::LinearAssemblyTolerance, kParameters, MC_LinearAssemblyToleranceLabel)
      .setting("LinearAssemblyToleranceUnits", &Env::LinearAssemblyToleranceUnits, kParameters,
               MC_LinearAssemblyToleranceUnitsLabel)
      .setting("AngularAssemblyTolerance", &Env::AngularAssemblyTolerance, kParameters,
               MC_AngularAssemblyToleranceLabel)
      .setting("AngularAssemblyToleranceUnits", &Env::AngularAssemblyToleranceUnits, kParameters,
               MC_AngularAssemblyToleranceUnitsLabel)
      .setting("ConstraintSolverType", &Env::ConstraintSolverType, kConstraints, MC_ConstraintSolverTypeLabel,
               registerEnum("EnvConstraintSolverType", kConstraintSolvers))
      .setting("ConstraintRelTolerance", &Env::ConstraintRelTolerance, kConstraints, MC_ConstraintRelToleranceLabel)
      .setting("ConstraintAbsTolerance", &Env::ConstraintAbsTolerance, kConstraints, MC_ConstraintAbsToleranceLabel)
      .setting("UseRobustSingularityHandling", &Env::UseRobustSingularityHandling, kConstraints,
               MC_UseRobustSingularityHandlingLabel)
      .setting("StatePerturbationType", &Env::StatePerturbationType, kLinearization, MC_StatePerturbationTypeLabel,
               registerEnum("EnvStatePerturbationType", kPerturbationTypes))
      .setting("PerturbationSize", &Env::PerturbationSize, kLinearization, MC_PerturbationSizeLabel)
      .setting("VisualizeMachine", &Env::VisualizeMachine, kVisualization, MC_VisualizeMachineLabel)
      .record();
}

[[maybe_unused]] const XOClass& kDeclaredAtLoad = MachineEnvironment::registryClass();

}  // namespace

const char* envAnalysisTypeName(EnvAnalysisType value) { return itemName(kAnalysisTypes, value); }
const char* envDimensionalityTypeName(EnvDimensionalityType value) { return itemName(kDimensionalities, value); }
const char* envConstraintSolverTypeName(EnvConstraintSolverType value) { return itemName(kConstraintSolvers, value); }
const char* envStatePerturbationTypeName(EnvStatePerturbationType value) { return itemName(kPerturbationTypes, value); }

std::optional<EnvAnalysisType> envAnalysisTypeMap(std::string_view text) {
  return itemValue<EnvAnalysisType>(kAnalysisTypes, text);
}

std::optional<EnvDimensionalityType> envDimensionalityTypeMap(std::string_view text) {
  return itemValue<EnvDimensionalityType>(kDimensionalities, text);
}

std::optional<EnvConstraintSolverType> envConstraintSolverTypeMap(std::string_view text) {
  return itemValue<EnvConstraintSolverType>(kConstraintSolvers, text);
}

std::optional<EnvStatePerturbationType> envStatePerturbationTypeMap(std::string_view text) {
  return itemValue<EnvStatePerturbationType>(kPerturbationTypes, text);
}

const XOClass& MachineEnvironment::registryClass() {
  static const XOClass& settingsClass = declareClass();
  return settingsClass;
}

MachineEnvironment MachineEnvironment::fromRegistryObject(const nyArray* handle) {
  return *requireSettingsObject(handle, registryClass()).object<MachineEnvironment>();
}

MachineEnvironment getMachineEnvironment(const std::string& modelName) {
  const NyPtr saved = evalHostFunction("mech_machine_environment", {nyCreateString(modelName).get()});
  return MachineEnvironment::fromRegistryObject(saved.get());
}

}  // namespace mech
