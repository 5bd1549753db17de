/*
 * Carries motion outward and loads inward through the joint tree, one visit per joint, with
 * results kept in each joint's algebra record. Positions come first: they leave the arm between
 * neighbouring reference points in `parentTransform`, which every later walk uses to shift motions
 * or loads. Constraints are handled after the walk, since they read the finished state of two
 * bodies. The load and motion sweeps are transposes of each other and share `rates`, so a load
 * sweep overwrites what a motion sweep would read.
 */
#include "dynacore/dynacore_common/solver/tree/sweeps.h"

#include "dynacore/dynacore_common/solver/tree/traversal.h"

namespace dynacore {

template <int Dim>
[[gnu::flatten]] void positionSweep(Mechanism& mechanism) {
  walkBaseToTip(mechanism, [](Link link) {
    Joint& joint = link.joint;
    JointKinematics& own = *joint.data;
    const JointKinematics& inboard = *joint.pred->data;

    // The joint turns and moves its body; the inboard body carries the joint.
    joint.methods->positionParameters(joint);
    const Vector3 arm = rotate<Dim>(inboard.rotation, own.inboardOffset);
    own.jointPosition = inboard.referencePoint() + arm;
    joint.algebra->parentTransform = arm + own.translation;
    // Only rotated, so this is an offset in world axes and not a position.
    link.body.data->centreOfMass = rotate<Dim>(own.rotation, link.body.data->drawnCentreOfMass);
  });

  for (Constraint& constraint : constraints(mechanism)) {
    const JointKinematics& base = *constraint.joint1->data;
    const JointKinematics& follower = *constraint.joint2->data;
    ConstraintVectors& vectors = *constraint.locate;
    vectors.p1 = base.referencePoint();
    vectors.p2 = follower.referencePoint();
    vectors.r1 = rotate<Dim>(base.rotation, vectorOf(constraint.pos1_0));
    vectors.r2 = rotate<Dim>(follower.rotation, vectorOf(constraint.pos2_0));
    constraint.methods->positionParameters(constraint, mechanism.isMajorTimeStep);
  }
}

template <int Dim>
[[gnu::flatten]] void velocitySweep(Mechanism& mechanism) {
  walkBaseToTip(mechanism, [](Link link) {
    Joint& joint = link.joint;
    JointAlgebra& algebra = *joint.algebra;
    joint.methods->velocityParameters(joint);

    // The reference point swings with the inboard body and slides with the joint.
    const Motion<Dim> inboard = inDim<Dim>(joint.pred->algebra->bodyTwist);
    const Motion<Dim> relative = jointMotion<Dim>(joint, algebra.motionSubspace, joint.data->velocities);
    // This is the rate of `parentTransform`. In the plane, an inboard spin of 2, an arm (3, 0) and
    // a slide (0, 1) give (0, 6) + (0, 1) = (0, 7).
    const Vector<Dim> armRate = cross(inboard.angular, inDim<Dim>(algebra.parentTransform)) + relative.linear;
    algebra.parentTransformRate = embed(armRate);
    // `armRate` already contains the joint's linear motion; adding `relative` whole would count it
    // twice.
    algebra.bodyTwist = embed(inboard + Motion<Dim>{relative.angular, armRate});
  });

  for (Constraint& constraint : constraints(mechanism)) {
    ConstraintVectors& vectors = *constraint.locate;
    // The arm is fixed in its body, so only the body's spin changes it.
    vectors.r1Rate = cross(constraint.joint1->algebra->bodyTwist.angular, vectors.r1);
    vectors.r2Rate = cross(constraint.joint2->algebra->bodyTwist.angular, vectors.r2);
    constraint.methods->velocityParameters(constraint);
  }
}

template <int Dim>
void sweepAcceleration(Mechanism& mechanism) {
  walkBaseToTip(mechanism, [](Link link) {
    const Joint& joint = link.joint;
    JointAlgebra& algebra = *joint.algebra;
    // The walk skips the world, so joints mounted on it start from whatever its `bodyAcceleration`
    // holds.
    algebra.bodyAcceleration = embed(carryOutward<Dim>(joint, joint.pred->algebra->bodyAcceleration) +
                                     jointMotion<Dim>(joint, algebra.motionSubspace, joint.data->accelerations) +
                                     inDim<Dim>(algebra.biasAcceleration));
  });
  for (Constraint& constraint : constraints(mechanism)) constraint.methods->accelerationParameters(constraint);
}

void scaleQuaternions(Mechanism& mechanism) {
  for (Joint& joint : allJoints(mechanism)) joint.methods->normaliseQuaternion(joint);
}

template <int Dim>
void treeSweepTipToBase(Mechanism& mechanism) {
  const auto absorb = [](Link link, const Load<Dim>& outboard) {
    JointAlgebra& algebra = *link.joint.algebra;
    // `outboard` has already been shifted to this body's reference point. The sum replaces the
    // input: forces 3 at the base and 5 at the tip become 8 and 5, so loads must be set again
    // before another sweep.
    const Load<Dim> load = inDim<Dim>(algebra.articulatedLoad) + outboard;
    algebra.articulatedLoad = embed(load);
    const IndexList& free = link.joint.pointer->freeVelocities;
    // `rates` is packed by place in the free list: with free coordinates {0, 2}, `rates[1]`
    // belongs to `motionSubspace[2]`.
    for (int f = 0; f < free.size(); ++f) algebra.rates[f] = dot(load, inDim<Dim>(algebra.motionSubspace[free[f]]));
  };
  const auto passOn = [](const Joint& joint) { return carryInward(joint, inDim<Dim>(joint.algebra->articulatedLoad)); };
  walkTipToBase(mechanism, absorb, passOn);
}

template <int Dim>
void treeSweepBaseToTip(Mechanism& mechanism) {
  // Driven coordinates have no entry in `rates` and count as motionless here.
  sweepRelativeMotions<Dim>(mechanism, [](const Joint& joint) { return freeMotion<Dim>(joint, joint.algebra->rates); });
}

template <int Dim>
void sweepJointMotions(Mechanism& mechanism, VelocityArray JointKinematics::* coordinates) {
  sweepRelativeMotions<Dim>(mechanism, [=](const Joint& joint) {
    // Given accelerations, the result is S x alone, without the `biasAcceleration` that
    // `sweepAcceleration` adds.
    return jointMotion<Dim>(joint, joint.algebra->motionSubspace, joint.data->*coordinates);
  });
}

// The template bodies are visible only here, so other sources link against these instances.
template void positionSweep<2>(Mechanism&);
template void positionSweep<3>(Mechanism&);
template void velocitySweep<2>(Mechanism&);
template void velocitySweep<3>(Mechanism&);
template void sweepAcceleration<2>(Mechanism&);
template void sweepAcceleration<3>(Mechanism&);
template void treeSweepTipToBase<2>(Mechanism&);
template void treeSweepTipToBase<3>(Mechanism&);
template void treeSweepBaseToTip<2>(Mechanism&);
template void treeSweepBaseToTip<3>(Mechanism&);
template void sweepJointMotions<2>(Mechanism&, VelocityArray JointKinematics::*);
template void sweepJointMotions<3>(Mechanism&, VelocityArray JointKinematics::*);

}  // namespace dynacore
