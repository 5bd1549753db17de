#pragma once

class XOClass;

namespace mech {

class Checksum;

/// The switches of one whole block diagram. The members are named like the properties of the registry class.
struct ModelEnvironment {
  bool WarnOnRedundantConstraints = true;
  bool WarnOnSingularInitialAssembly = false;
  bool ShowCutJoints = false;
  bool VisOnUpdateDiagram = false;
  bool VisDuringSimulation = false;

  void updateChecksum(Checksum& checksum) const;

  /// The registry class "ModelEnvironment".
  static const XOClass& registryClass();
};

/// A copy of the switches that the host keeps for a model.
ModelEnvironment getModelEnvironment(double modelHandle);

}  // namespace mech
