#pragma once

#include <memory>
#include <string>

#include "mechanical/blocks/mechobj.h"

namespace mech {

struct MachineEnvironment;

/// The block that holds a machine's settings.
class CEnvironmentBlock : public MechObj {
 public:
  CEnvironmentBlock(const MechObjKernelInterface& kernel, int index);
  /// The stand-in for a machine without such a block, with the settings that are saved in the model.
  explicit CEnvironmentBlock(const std::string& modelName);
  ~CEnvironmentBlock() override;

  MechClass getMechClass() const override { return ENVIRONMENT; }
  void compile(RuntimeDataManipulator& manipulator) override;

  /// Hands over the settings that compile() has read.
  std::unique_ptr<MachineEnvironment> releaseEnvironment();

 private:
  std::unique_ptr<MachineEnvironment> fEnvironment;
};

}  // namespace mech
