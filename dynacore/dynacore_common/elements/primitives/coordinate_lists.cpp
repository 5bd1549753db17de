/*
 * Gives a primitive its role for the purpose at hand and appends its coordinate numbers to the
 * matching lists; an omitted primitive lands in none.
 */
#include "dynacore/dynacore_common/elements/primitives/coordinate_lists.h"

namespace dynacore {
namespace {

enum class Role { Free, Driven, Omitted };

Role roleOf(const Primitive& primitive, Listing listing) {
  if (primitive.isSpherical()) return Role::Free;
  // Tested before the lock and the initial condition, so a prescribed primitive is driven in
  // Assembly even when it has no initial condition.
  if (primitive.isDriven()) return listing == Listing::DriversReleased ? Role::Free : Role::Driven;
  if (listing == Listing::Assembly) return primitive.hasInitialCondition ? Role::Driven : Role::Free;
  if (primitive.isLocked()) return listing == Listing::Motion ? Role::Driven : Role::Omitted;
  return Role::Free;
}

void append(const Primitive& primitive, IndexList& positions, IndexList& velocities) {
  for (int i = 0; i < primitive.positionCount(); ++i) positions.push_back(primitive.position + i);
  for (int i = 0; i < primitive.velocityCount(); ++i) velocities.push_back(primitive.velocity + i);
}

}  // namespace

void listCoordinates(const Primitives& primitives, Listing listing, JointIndexArrays& lists, DofCounts& counts) {
  lists = {};
  for (const Primitive& primitive : primitives.list) {
    const Role role = roleOf(primitive, listing);
    if (role == Role::Free) append(primitive, lists.freePositions, lists.freeVelocities);
    if (role == Role::Driven) append(primitive, lists.drivenPositions, lists.drivenVelocities);
  }
  // The lists start afresh but the counts accumulate over calls. Velocities are counted, not
  // positions, because a spherical primitive has four positions but three velocities.
  counts.driven += lists.drivenVelocities.size();
  counts.free += lists.freeVelocities.size();
}

}  // namespace dynacore
