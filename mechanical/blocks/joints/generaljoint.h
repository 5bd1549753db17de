#pragma once

#include "mechanical/blocks/joints/joint.h"

namespace mech {

/// A joint of up to three prismatic primitives with up to three revolute ones or one spherical; or of one weld.
class CGeneralJoint : public CJoint {
 public:
  using CJoint::CJoint;

  void compile(RuntimeDataManipulator& manipulator) override;
  ConstraintCode getCutConstraintType() const override { return CONSTRAINT_GENERAL; }
  void* buildCompileDataField(RuntimeDataManipulator& manipulator) override;

 protected:
  /// Of the run-time program's alignment measure; it accepts 3.6 degrees.
  static constexpr double kAxisTolerance = 1e-3;

 private:
  /// Appends the tests that a named kind of joint asks of its axes, which are in world axes by now.
  virtual void addAxisTests(RuntimeDataManipulator& /*manipulator*/) const {}
  void checkPrimitiveMix() const;

  GeneralJointEngine fEngine{.scale = 1.0};
};

}  // namespace mech
