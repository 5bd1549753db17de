// What the solver asks about a tree joint's coordinates: which are free, and how its quaternion maps to velocities.
#pragma once

#include "dynacore/dynacore_common/setup/methods.h"

namespace dynacore {

/// The names under which one kind of joint has these methods. A joint whose coordinates are always free has one method
/// for all the lists.
struct CoordinateMethodNames {
  Method loadArray;
  Method setupMotionArrays;
  Method correctMotionArrays = setupMotionArrays;
  Method updateMotionArrays = setupMotionArrays;
  Method releaseMotionDrivers = setupMotionArrays;
};

struct QuaternionMethodNames {
  Method normaliseQuaternion;
  Method quaternionError;
  Method addQuaternionEquations;
};

void installCoordinateMethods(Joint& joint, const MethodInstaller& install, const CoordinateMethodNames& names);
void installQuaternionMethods(Joint& joint, const MethodInstaller& install, const QuaternionMethodNames& names);

}  // namespace dynacore
