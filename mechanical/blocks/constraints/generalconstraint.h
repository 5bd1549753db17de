#pragma once

#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/joints/joint.h"

namespace mech {

/// A joint that the tree leaves out, in the form of a constraint. The joint's record, sensors, actuators and events
/// serve the constraint.
class CGeneralConstraint : public CConstraint {
 public:
  explicit CGeneralConstraint(CJoint& joint) : CConstraint(joint, joint.getCutConstraintType()), fJoint(joint) {}

  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override {
    CConstraint::postCompile(manipulator, tree, objects);
    setCompileData(fJoint.buildCompileDataField(manipulator));
  }

  IOList getSensors() const override { return fJoint.getSensors(); }
  IOList getActuators() const override { return fJoint.getActuators(); }
  const MechObjEventData* getEventData() const override { return fJoint.getEventData(); }

 private:
  CJoint& fJoint;
};

}  // namespace mech
