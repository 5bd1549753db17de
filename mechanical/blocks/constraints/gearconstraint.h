#pragma once

#include "mechanical/blocks/constraints/constraint.h"

namespace mech {

class CJoint;

/// The object as a joint that can carry a gear, a single revolute or a cylindrical joint; null when it is none.
CJoint* IsValidGearJoint(MechObj* object);

/// Two gear wheels that mesh, each turning on a joint to one common carrier.
class CGearConstraint : public CConstraint {
 public:
  /// What the machine finds around the gear before it grows the tree.
  struct Train {
    const MechObj* fBaseGearBody = nullptr;
    const MechObj* fFollowerGearBody = nullptr;
    const CJoint* fBaseGearJoint = nullptr;
    const CJoint* fFollowerGearJoint = nullptr;
    const MechObj* fCommonBody = nullptr;
  };

  CGearConstraint(const MechObjKernelInterface& kernel, int index);

  void setTrain(const Train& train) { fTrain = train; }

  void compile(RuntimeDataManipulator& manipulator) override;
  /// Reads the world axes of the joints, so they go first, cut or not.
  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override;

 private:
  GearConstraintEngine fEngine{};
  Train fTrain;
};

}  // namespace mech
