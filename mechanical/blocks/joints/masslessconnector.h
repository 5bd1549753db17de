#pragma once

#include "mechanical/blocks/joints/joint.h"

namespace mech {

/// A rigid link without mass, as long as it is drawn, with a primitive at each end. It cannot be sensed or actuated.
class CMasslessConnector : public CJoint {
 public:
  /// What tells the three connectors apart.
  struct Kind {
    const char* name;  ///< in the block library
    PrimitiveCode baseEnd;
    PrimitiveCode followerEnd;
    const char* mixCondition;  ///< the same, as an assertion report spells it
    JointCode jointType;
    ConstraintCode cutType;
  };

  void compile(RuntimeDataManipulator& manipulator) override;
  ConstraintCode getCutConstraintType() const override { return fKind.cutType; }

  void addSensor(CJointSensor& /*sensor*/) override { refuseIO(); }
  void addActuator(CJointActuator& /*actuator*/) override { refuseIO(); }
  void addIcActuator(const CIcActuator& actuator) override;

 protected:
  CMasslessConnector(const MechObjKernelInterface& kernel, int index, const Kind& kind)
      : CJoint(kernel, index), fKind(kind) {}

  qvArrayRead* buildLength(RuntimeDataManipulator& manipulator) const;

 private:
  [[noreturn]] void refuseIO() const;

  const Kind& fKind;
};

}  // namespace mech
