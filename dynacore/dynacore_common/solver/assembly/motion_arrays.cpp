/*
 * Sorts the coordinates by passing one running count through the joints' own methods, then brings
 * the constraints' rows and driving information up to date. In both sortings the joints come
 * first, and a mechanism left without a single coordinate fails before its constraints are
 * touched.
 */
#include "dynacore/dynacore_common/solver/assembly/motion_arrays.h"

#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/solver/messages.h"

namespace dynacore {
namespace {

void requireCoordinates(DofCounts counts) {
  if (counts.driven + counts.free == 0) throw setErrorMsg(kNoDofsMessage);
}

}  // namespace

DofCounts setupMotionArrays(Mechanism& mechanism) {
  DofCounts counts;
  for (Joint& joint : allJoints(mechanism)) {
    joint.methods->unlockAxes(joint);
    joint.methods->setupMotionArrays(joint, counts);
  }
  requireCoordinates(counts);

  for (Constraint& constraint : constraints(mechanism)) {
    constraint.methods->unlockAxes(constraint);
    constraint.methods->setupMotionArrays(constraint);
    constraint.methods->updateDrivingInfo(constraint);
  }
  return counts;
}

DofCounts correctMotionArrays(Mechanism& mechanism) {
  const DofCounts counts = correctJointMotionArrays(mechanism);
  requireCoordinates(counts);
  updateConstraintMotionArrays(mechanism);
  return counts;
}

// Makes no test for an empty mechanism, so a caller that uses this half alone gets zero counts
// back instead of an error.
DofCounts correctJointMotionArrays(Mechanism& mechanism) {
  DofCounts counts;
  for (Joint& joint : allJoints(mechanism)) joint.methods->correctMotionArrays(joint, counts);
  return counts;
}

void updateConstraintMotionArrays(Mechanism& mechanism) {
  for (Constraint& constraint : constraints(mechanism)) {
    constraint.methods->updateMotionArrays(constraint);
    // Follows the motion arrays for each constraint, the same order as in the first sorting.
    constraint.methods->updateDrivingInfo(constraint);
  }
}

}  // namespace dynacore
