/*
 * Records which primitives of a cut joint are held by rows of their own, and turns an actuator's
 * load into bias forces on both bodies' joints.
 */
#include "dynacore/dynacore_common/elements/constraints/cut_joints/cut_joint.h"

namespace dynacore {

// Writes an entry even for a primitive without a row, so entries keep the order of the list. The
// result is a snapshot: it has to be renewed when a lock or the initial-condition switch changes.
void updateDrivingInfo(Constraint& constraint) {
  CutJointData& data = dataOf<CutJointData>(constraint);
  RowKind* row = data.drivingInfo.data();
  for (const Primitive& primitive : data.primitives.list) {
    const RowCode code = data.isHeld(primitive) ? RowCode::Driven : RowCode::Inactive;
    *row++ = {ownsRow(primitive) ? code : RowCode::Unset, primitive.isLocked() && !primitive.isDriven()};
  }
}

bool hasStiction(const Constraint& constraint) { return dataOf<CutJointData>(constraint).primitives.hasStiction(); }

template <int Dim>
void applyActuatorLoad(Constraint& constraint, const Load<3>& load) {
  const Load<Dim> onFollower = inDim<Dim>(load);
  // The base gets the opposite load, shifted from the follower's attachment point to its own, so
  // the moment of the offset is kept.
  const Load<Dim> onBase = -shiftLoad(-Sides<Dim>(constraint).separation().value, onFollower);
  constraint.input->reactionLoad1 = embed(onBase);
  constraint.input->reactionLoad2 = embed(onFollower);
  constraint.joint1->algebra->biasForce -= embed(shiftLoad(inDim<Dim>(constraint.locate->r1), onBase));
  constraint.joint2->algebra->biasForce -= embed(shiftLoad(inDim<Dim>(constraint.locate->r2), onFollower));
}

template void applyActuatorLoad<2>(Constraint&, const Load<3>&);
template void applyActuatorLoad<3>(Constraint&, const Load<3>&);

}  // namespace dynacore
