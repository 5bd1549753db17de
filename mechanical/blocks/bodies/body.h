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
  CBody(const MechObjKernelInterface& kernel, int index, PortHandles ports);
  ~CBody() override;

  MechClass getMechClass() const override { return BODY; }
  void compile(RuntimeDataManipulator& manipulator) override;
  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override;

  IOList getSensors() const override { return fSensors; }
  IOList getActuators() const override { return fActuators; }
  bool isVisualized() const override { return true; }
  XORef getStaticOutput() const override;

  Body* getExecData() { return &fExecData; }

  /// "CG" first, then the others in dialog order.
  const std::vector<std::unique_ptr<WFrame>>& getWorkingFrames() const { return fFrames; }
  /// The frame that is shown at a port.
  virtual const WFrame& getWorkingFrame(double port) const;
  /// The frame at the reference point; known after postCompile().
  virtual const WFrame& getInboardFrame() const;

  /// The vector from the reference point to `frame`, for an engine record.
  qvArrayRead* offsetOf(RuntimeDataManipulator& manipulator, const WFrame& frame) const;

  void addSensor(CBodySensor& sensor, double port);
  void addActuator(CBodyActuator& actuator, double port);

 protected:
  /// A body without frames.
  explicit CBody(std::unique_ptr<MechObjKernelInterface> kernel);

  void addWorkingFrame(std::unique_ptr<WFrame> frame);
  /// Throws the errors of all frames together.
  void compileWorkingFrames(RuntimeDataManipulator& manipulator);
  const WFrame& getCGFrame() const { return *fCGFrame; }

 private:
  void linkRecords();
  void readWorkingFrames(PortHandles ports);
  void findInboardFrame(const Tree& tree, const ObjectTable& objects);
  /// The inertia about the reference point, in world axes.
  const RuntimeData* shiftInertia(RuntimeDataManipulator& manipulator, const RuntimeData* cgOffset) const;
  void describeSensors(RuntimeDataManipulator& manipulator);
  void describeActuators(RuntimeDataManipulator& manipulator, BodyActuator& record, bool massInertia);

  BodyEngine fEngine{};
  Body fExecData{};

  std::vector<std::unique_ptr<WFrame>> fFrames;
  std::map<double, const WFrame*> fFrameAtPort;
  const WFrame* fCGFrame = nullptr;
  const WFrame* fInboardFrame = nullptr;

  std::vector<CIO*> fSensors;    ///< newest first
  std::vector<CIO*> fActuators;  ///< of force and torque, newest first; then of mass and inertia, oldest first

  const RuntimeData* fMassData = nullptr;
  const RuntimeData* fInertiaData = nullptr;  ///< about the CG, in its frame's axes
  /// The current values of those two, for the viewer.
  double* fMassOutput = nullptr;
  double* fInertiaOutput = nullptr;
};

}  // namespace mech
