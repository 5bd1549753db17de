// The massless connectors as tree joints: chains of revolute and spherical primitives with one rigid link among them.
#pragma once

#include "dynacore/dynacore_common/setup/methods.h"

namespace dynacore {

/// Revolute, link, revolute.
void createEngineRevoluteRevoluteJoint(Joint& joint, Mechanism& mechanism);

/// Revolute, link, spherical; or, when flipped, the other way round.
void createEngineRevoluteSphericalJoint(Joint& joint, Mechanism& mechanism);

/// Two revolutes across the link, link, spherical. The link's spin about itself is no coordinate, and the joint is
/// singular when the link has swung a right angle, onto the first axis.
void createEngineSphericalSphericalJoint(Joint& joint, Mechanism& mechanism);

}  // namespace dynacore
