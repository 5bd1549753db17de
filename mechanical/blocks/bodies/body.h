#pragma once

#include <map>
#include <memory>
#include <vector>

#include "mechanical/blocks/mechobj.h"

namespace mech {

class CBodyActuator;
class CBodySensor;
class WFrame;

/// A rigid body with its working frames. The engine measures everything on it from its reference point: the origin of
/// the frame at which the tree joint that carries it is attached.
class CBody : public MechObj {
 public:
  /// Dialog indices of the settings and of the tunable values.
  enum StaticIndex { kMassUnits = 2, kInertiaUnits, kWorkingFrames, kCG, kNumSettings };
  enum RuntimeIndex { kMass = 1, kInertia, kWorkingFrameValues, kCGValues, kNumValues };

  CBody(const MechObjKernelInterface& kernel, int index, PortHandles ports);
  ~CBody() override;

  MechClass getMechClass() const override { return BODY; }
  void compile(RuntimeDataManipulator& manipulator) override;
  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override;

  IOList getSensors() const override { return fSensors; }
  IOList getActuators() const override { return fActuators; }
  bool isVisualized() const override { return true; }
  XOInterface* getStaticOutput() const override;

  Body* getExecData() { return &fExecData; }

  /// "CG" first, then the others in dialog order.
  const std::vector<std::unique_ptr<WFrame>>& getWorkingFrames() const { return fFrames; }
  /// The frame that is shown at a port.
  virtual const WFrame& getWorkingFrame(double port) const;
  /// The frame at the reference point; known after postCompile().
  virtual const WFrame& getInboardFrame() const;

  void addSensor(CBodySensor& sensor, double port);
  void addActuator(CBodyActuator& actuator, double port);

 protected:
  explicit CBody(std::unique_ptr<MechObjKernelInterface> kernel);

  void addWorkingFrameCopy(const WFrame& frame);
  const WFrame& getCGFrame() const { return *fCGFrame; }

 private:
  void readWorkingFrames(PortHandles ports);
  void mapPortOf(const WFrame& frame);
  void compileWorkingFrames(RuntimeDataManipulator& manipulator);
  void findInboardFrame(const Tree& tree, const ObjectTable& objects);
  void shiftInertia(RuntimeDataManipulator& manipulator, RuntimeData& cgOffset);

  BodyEngine fEngine{};
  Body fExecData{};

  std::vector<std::unique_ptr<WFrame>> fFrames;
  std::map<double, const WFrame*> fFrameAtPort;
  const WFrame* fCGFrame = nullptr;
  const WFrame* fInboardFrame = nullptr;

  std::vector<CIO*> fSensors;    ///< newest first
  std::vector<CIO*> fActuators;  ///< of force and torque, newest first; then of mass and inertia, oldest first

  RuntimeData* fMassData = nullptr;
  /// About the CG in its frame's axes; postCompile() turns it into that about the reference point in world axes.
  RuntimeData* fInertiaData = nullptr;
  /// The current mass, and the current inertia about the CG in its frame's axes, for the viewer.
  double* fMassOutput = nullptr;
  double* fInertiaOutput = nullptr;
};

}  // namespace mech
