#pragma once

#include <memory>
#include <vector>

#include "mechanical/blocks/mechobj.h"

namespace mech {

class CEnvironmentBlock;
class WFrame;

/// A point fixed in the world. It has no engine record: joints attach to the world body's copy of its frame.
class CGround : public MechObj {
 public:
  static constexpr int kNoStateVectorMgr = -1;

  CGround(const MechObjKernelInterface& kernel, int index, PortHandles ports);
  ~CGround() override;

  MechClass getMechClass() const override { return GROUND; }
  void compile(RuntimeDataManipulator& manipulator) override;

  /// The frame "GND", with world axes; exists after compile().
  WFrame& getWorkingFrame() const;

  /// Points the ground at its environment block, which it must then adopt. `port` is the ground's port that leads to
  /// the block, if there is one; the frame is shown at the other.
  void attachEnvironment(CEnvironmentBlock& block, double port = kNoHandle);
  /// Null while there is none.
  CEnvironmentBlock* getEnvironmentBlock() const { return fEnvBlock; }

  void markRoot() { fIsRoot = true; }
  bool isRoot() const { return fIsRoot; }

  /// The state vector manager that the block names; kNoStateVectorMgr for any negative id.
  int getStateVectorMgrId() const { return fStateVectorMgrId; }
  /// Also writes the id into the block.
  void setStateVectorMgrId(int id);

 private:
  double framePort() const { return fPorts.empty() ? kNoHandle : fPorts.front(); }

  std::vector<double> fPorts;
  bool fIsRoot = false;
  int fStateVectorMgrId = kNoStateVectorMgr;
  std::unique_ptr<WFrame> fFrame;
  CEnvironmentBlock* fEnvBlock = nullptr;
};

}  // namespace mech
