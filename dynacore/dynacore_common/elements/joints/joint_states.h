// A tree joint's share of the state vector and of its derivative.
//
// A driven coordinate has no states. A free one has two, in the block's direction. A spherical primitive has eight:
// its quaternion less the drawn one, and the quaternion's rate.
#pragma once

#include "dynacore/dynacore_common/setup/methods.h"

namespace dynacore {

/// The names under which one kind of joint has these methods.
struct StateMethodNames {
  Method extractPositionState;
  Method extractVelocityState;
  Method putPositionState;
  Method putVelocityState;
  Method putPositionDerivatives;
  Method putVelocityDerivatives;
};

void installStateMethods(Joint& joint, const MethodInstaller& install, const StateMethodNames& names);

}  // namespace dynacore
