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

 protected:
  /// `record` is the engine record of that type, a member of the derived class.
  CConstraint(const MechObjKernelInterface& kernel, int index, ConstraintCode type, void* record);
  /// The cut form of an edge, whose record comes later.
  CConstraint(const CEdge& edge, ConstraintCode type);

  void setCompileData(void* record);

  /// Null without sensors.
  Sensor* buildSensorData(RuntimeDataManipulator& manipulator);
  /// For a driver: activates the first actuator and returns the unit factors of its inputs; null without an actuator.
  /// Any further actuator stays idle.
  qvArrayRead* buildInputScaling(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects);

 private:
  Constraint fExecData{};
  bool fHasBeenCut = false;
};

}  // namespace mech
