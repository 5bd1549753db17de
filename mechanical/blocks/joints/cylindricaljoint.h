#pragma once

#include "mechanical/blocks/joints/generaljoint.h"

namespace mech {

/// P1 and R1: slides along, and turns about, one axis.
class CCylindricalJoint : public CGeneralJoint {
 public:
  using CGeneralJoint::CGeneralJoint;

 private:
  void addAxisTests(RuntimeDataManipulator& manipulator) const override;
};

}  // namespace mech
