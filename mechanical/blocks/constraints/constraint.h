#pragma once

#include <memory>

#include "mechanical/blocks/edge.h"

namespace mech {

class CConstraintActuator;
class CConstraintSensor;

/// An edge that closes a loop with an algebraic relation: a constraint, a driver, or the cut form of a joint.
class CConstraint : public CEdge {
 public:
  MechClass getMechClass() const override { return CONSTRAINT; }
  void compile(RuntimeDataManipulator& manipulator) override;
  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override;

  std::unique_ptr<CConstraint> cut() override;
  bool hasBeenCut() const { return fHasBeenCut; }

  Constraint* getExecData() { return &fExecData; }
  ConstraintCode getConstraintType() const { return static_cast<ConstraintCode>(fExecData.type); }

  virtual void addSensor(CConstraintSensor& sensor);
  void addActuator(CConstraintActuator& actuator);

  void dumpExecData() const;

 protected:
  /// `record` is the engine record of that type, a member of the derived class.
  CConstraint(const MechObjKernelInterface& kernel, int index, ConstraintCode type, void* record);
  /// The cut form of an edge, whose record comes later.
  CConstraint(const CEdge& edge, ConstraintCode type);

  void setCompileData(void* record);

  /// Null without sensors.
  Sensor* buildSensorData(RuntimeDataManipulator& manipulator);
  /// Writes the sensors and the input of a driver's record. The first actuator drives it, and any other stays idle;
  /// without one it holds still.
  template <class Engine>
  void describeDriver(RuntimeDataManipulator& manipulator, Engine& engine) {
    engine.fixed = !hasActuators();
    engine.inputScaling1 = buildInputScaling();
    engine.sensor = buildSensorData(manipulator);
  }

 private:
  qvArrayRead* buildInputScaling();

  Constraint fExecData{};
  bool fHasBeenCut = false;
};

}  // namespace mech
