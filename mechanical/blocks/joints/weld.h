#pragma once

#include "mechanical/blocks/joints/joint.h"

namespace mech {

/// The joint at the root of every tree, which holds the world body to the root ground.
class CWeld : public CJoint {
 public:
  explicit CWeld(RuntimeDataManipulator& manipulator);

  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override;
  void attachBody(MechObj& /*body*/, double /*edgePort*/, double /*bodyPort*/) override {}
  std::unique_ptr<CConstraint> cut() override;
  ConstraintCode getCutConstraintType() const override;
  void* buildCompileDataField(RuntimeDataManipulator& manipulator) override;
};

}  // namespace mech
