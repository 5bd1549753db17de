/*
 * Lists a joint's coordinates for the solver and handles the mismatch between a quaternion's four
 * positions and its three velocities. The listing methods pass the joint's primitives to
 * `listCoordinates` and differ only in the `Listing` they ask for. The quaternion methods share
 * the place where the quaternion starts, so the record and its `quaternionIndex` must be set
 * before they are installed or called.
 */
#include "dynacore/dynacore_common/elements/joints/joint_coordinates.h"

#include "dynacore/dynacore_common/elements/primitives/coordinate_lists.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {
namespace {

// The listing is a template argument so that each instance has the plain signature a method slot
// takes, with no extra parameter at the call.
template <Listing Kind>
void listJointCoordinates(Joint& joint, DofCounts& counts) {
  listCoordinates(dataOf<PrimitiveJointData>(joint).primitives, Kind, *joint.pointer, counts);
}

void updateMotionArrays(Joint& joint, DofCounts& counts, bool haveActiveRows) {
  const Listing listing = haveActiveRows ? Listing::WithoutLocked : Listing::Motion;
  listCoordinates(dataOf<PrimitiveJointData>(joint).primitives, listing, *joint.pointer, counts);
}

// Turns one free position into the velocities that change it. With a quaternion starting at place
// 1, position 0 sets rate 0, positions 1 to 4 load a quaternion column from rate 1 on, and
// position 5 sets rate 4.
void loadArray(Joint& joint, int freePosition) {
  VelocityArray& rates = joint.algebra->unitRates;
  rates = {};
  // Without a quaternion the start lies past the valid positions, so `component` is negative and
  // the plain unit rate is chosen.
  const int first = joint.data->hasQuaternion() ? freeQuaternionPlace(joint) : kMaxPositions;
  const int component = freePosition - first;
  if (component < 0) {
    rates[freePosition] = 1;
  } else if (component < 4) {
    quaternionRateColumn(joint.data->quaternion(), component).copyTo(&rates[first]);
  } else {
    // Four quaternion positions stand for three velocities, so whatever follows them sits one
    // place lower among the rates.
    rates[freePosition - 1] = 1;
  }
}

void normaliseQuaternion(Joint& joint) {
  JointKinematics& data = *joint.data;
  normalised(data.quaternion()).copyTo(&data.positions[data.quaternionIndex]);
}

// Zero for a unit quaternion. It compares the squared length, so a length of 1.1 gives 0.21 and
// not 0.1.
double quaternionError(const Joint& joint) {
  const Quaternion q = joint.data->quaternion();
  return dot(q, q) - 1;
}

void addQuaternionEquations(const Joint& joint, double* row, int stride) {
  const Quaternion q = joint.data->quaternion();
  const int first = freeQuaternionPlace(joint);
  // These are the derivatives of `quaternionError` by each component. The stride steps between
  // columns: with the quaternion at place 1 and a stride of 6, entries 6, 12, 18 and 24 are
  // written and the others left as they were.
  for (int i = 0; i < 4; ++i) row[(first + i) * stride] = 2 * q[i];
}

}  // namespace

void installCoordinateMethods(Joint& joint, const MethodInstaller& install, const CoordinateMethodNames& names) {
  JointMethodTable& methods = *joint.methods;
  install(methods.loadArray, names.loadArray, loadArray);
  install(methods.setupMotionArrays, names.setupMotionArrays, listJointCoordinates<Listing::Assembly>);
  install(methods.correctMotionArrays, names.correctMotionArrays, listJointCoordinates<Listing::Motion>);
  install(methods.updateMotionArrays, names.updateMotionArrays, updateMotionArrays);
  install(methods.releaseMotionDrivers, names.releaseMotionDrivers, listJointCoordinates<Listing::DriversReleased>);
}

void installQuaternionMethods(Joint& joint, const MethodInstaller& install, const QuaternionMethodNames& names) {
  JointMethodTable& methods = *joint.methods;
  // Normalisation is called for every joint; the solver asks for the quaternion's rows only of a joint that has one.
  if (joint.data->hasQuaternion()) install(methods.normaliseQuaternion, names.normaliseQuaternion, normaliseQuaternion);
  install(methods.quaternionError, names.quaternionError, quaternionError);
  install(methods.addQuaternionEquations, names.addQuaternionEquations, addQuaternionEquations);
}

}  // namespace dynacore
