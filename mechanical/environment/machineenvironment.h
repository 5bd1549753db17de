#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct nyArray;
class XOClass;

namespace mech {

enum class EnvAnalysisType : int32_t { ForwardDynamics = 0, InverseDynamics = 1, Kinematics = 2, Trimming = 3 };
enum class EnvDimensionalityType : int32_t { Only2D = 0, Only3D = 1, AutoDetect = 2 };
enum class EnvConstraintSolverType : int32_t { Stabilizing = 0, Tolerancing = 1, MachinePrecision = 2 };
enum class EnvStatePerturbationType : int32_t { Adaptive = 0, Fixed = 1 };

/// The dialog text of a value; null for a value that is no item.
const char* envAnalysisTypeName(EnvAnalysisType value);
const char* envDimensionalityTypeName(EnvDimensionalityType value);
const char* envConstraintSolverTypeName(EnvConstraintSolverType value);
const char* envStatePerturbationTypeName(EnvStatePerturbationType value);

/// The value of a dialog text, matched exactly; none for a text that is no item.
std::optional<EnvAnalysisType> envAnalysisTypeMap(std::string_view text);
std::optional<EnvDimensionalityType> envDimensionalityTypeMap(std::string_view text);
std::optional<EnvConstraintSolverType> envConstraintSolverTypeMap(std::string_view text);
std::optional<EnvStatePerturbationType> envStatePerturbationTypeMap(std::string_view text);

/// The settings of one whole machine, as typed: no unit is converted here. The members are named like the properties
/// of the registry class and the parameters of the Environment block.
struct MachineEnvironment {
  std::vector<double> Gravity{0, -9.81, 0};
  std::string GravityUnits = "m/s^2";
  bool GravityAsSignal = false;
  EnvDimensionalityType Dimensionality = EnvDimensionalityType::AutoDetect;
  EnvAnalysisType AnalysisType = EnvAnalysisType::ForwardDynamics;
  double LinearAssemblyTolerance = 1e-3;
  std::string LinearAssemblyToleranceUnits = "m";
  double AngularAssemblyTolerance = 1e-3;
  std::string AngularAssemblyToleranceUnits = "rad";
  EnvConstraintSolverType ConstraintSolverType = EnvConstraintSolverType::Stabilizing;
  double ConstraintRelTolerance = 1e-4;
  double ConstraintAbsTolerance = 1e-4;
  bool UseRobustSingularityHandling = false;
  EnvStatePerturbationType StatePerturbationType = EnvStatePerturbationType::Adaptive;
  double PerturbationSize = 1e-3;
  bool VisualizeMachine = true;

  bool operator==(const MachineEnvironment&) const = default;

  /// The registry class "MachineEnvironment".
  static const XOClass& registryClass();

  /// A copy of the settings that `handle` holds. Anything but a live object of the class raises MC_GenericError.
  static MachineEnvironment fromRegistryObject(const nyArray* handle);
};

/// A copy of the settings that are saved in a model, for its machines without an environment block.
MachineEnvironment getMachineEnvironment(const std::string& modelName);

}  // namespace mech
