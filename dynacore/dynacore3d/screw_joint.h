// The screw as a tree joint. Its one coordinate is the angle; the travel is the pitch times that.
#pragma once

#include "dynacore/dynacore_common/setup/methods.h"

namespace dynacore {

void createEngineScrewJoint(Joint& joint, Mechanism& mechanism);

}  // namespace dynacore
