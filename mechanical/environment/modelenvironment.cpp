#include "mechanical/environment/modelenvironment.h"

#include "mechanical/core/checksum.h"
#include "mechanical/core/error.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/environment/environmentdefn.h"
#include "mechanical/registry/mechapplication.h"

namespace mech {
namespace {

struct ModelSwitch {
  const char* name;
  bool ModelEnvironment::* member;
  SettingGroup group;
  MessageId label;
};

constexpr SettingGroup kDiagnostics{MC_DiagnosticGroup, MC_DiagnosticGroupDescription};
constexpr SettingGroup kVisualization{MC_VisualizationGroup, MC_VisualizationGroupDescription};

constexpr ModelSwitch kSwitches[] = {
    {"WarnOnRedundantConstraints", &ModelEnvironment::WarnOnRedundantConstraints, kDiagnostics,
     MC_WarnOnRedundantConstraintsLabel},
    {"WarnOnSingularInitialAssembly", &ModelEnvironment::WarnOnSingularInitialAssembly, kDiagnostics,
     MC_WarnOnSingularInitialAssemblyLabel},
    {"ShowCutJoints", &ModelEnvironment::ShowCutJoints, kDiagnostics, MC_ShowCutJointsLabel},
    {"VisOnUpdateDiagram", &ModelEnvironment::VisOnUpdateDiagram, kVisualization, MC_VisOnUpdateDiagramLabel},
    {"VisDuringSimulation", &ModelEnvironment::VisDuringSimulation, kVisualization, MC_VisDuringSimulationLabel},
};

const XOClass& declareClass() {
  EnvironmentBinder<ModelEnvironment> binder(getMechApplication().addClass("ModelEnvironment"));
  for (const auto& [name, member, group, label] : kSwitches) binder.setting(name, member, group, label);
  return binder.record();
}

/// The shapes that the viewer draws bodies as. No switch of the model takes them, but the host knows them.
constexpr const char* kBodyShapes[] = {"Convex hull", "Ellipsoid"};

[[maybe_unused]] const XODataType& kBodyShapeType = registerEnum("EnvBodyShape", kBodyShapes);
[[maybe_unused]] const XOClass& kDeclaredAtLoad = ModelEnvironment::registryClass();

}  // namespace

void ModelEnvironment::updateChecksum(Checksum& checksum) const {
  for (const ModelSwitch& modelSwitch : kSwitches) checksum.update(this->*modelSwitch.member);
}

const XOClass& ModelEnvironment::registryClass() {
  static const XOClass& settingsClass = declareClass();
  return settingsClass;
}

ModelEnvironment getModelEnvironment(double modelHandle) {
  qvAssert(modelHandle > 0.0, "obj > 0.0");
  const NyPtr reply = evalHostFunction("mech_model_environment", {nyCreateDoubleScalar(modelHandle).get()});
  return *requireSettingsObject(reply.get(), ModelEnvironment::registryClass()).object<ModelEnvironment>();
}

}  // namespace mech
