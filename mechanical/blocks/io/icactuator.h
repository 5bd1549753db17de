#pragma once

#include <vector>

#include "mechanical/blocks/joints/primitivestate.h"
#include "mechanical/blocks/mechobj.h"

namespace mech {

/// Sets the initial position and velocity of some primitives of a joint. It exchanges no signals.
class CIcActuator : public MechObj {
 public:
  CIcActuator(const MechObjKernelInterface& kernel, int index) : MechObj(kernel, index) {}

  MechClass getMechClass() const override { return JOINTICACTUATOR; }
  void compile(RuntimeDataManipulator& manipulator) override;
  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override;

  /// Those that are set, in dialog order.
  const std::vector<PrimitiveState>& getStates() const { return fStates; }

 private:
  std::vector<PrimitiveState> fStates;
};

}  // namespace mech
