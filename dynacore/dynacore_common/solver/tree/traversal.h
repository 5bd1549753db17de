// The two directions in which every recursion walks the tree. Both leave out the world, which never moves.
//
// The methods that run at every evaluation are marked `gnu::flatten`: with a walk, its steps and their small kernels
// all inlined, the values stay in registers.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Calls visit(link) for every link, each after the one that carries it.
template <class Visit>
void walkBaseToTip(const Mechanism& mechanism, Visit visit) {
  for (int b = mechanism.nbranches - 2; b >= 0; --b) {
    const Branch& branch = *mechanism.branch[b];
    for (int place = branch.njoints - 1; place >= 0; --place) visit(linkAt(branch, place));
  }
}

/// Sums a quantity over subtrees. absorb(link, sum) is called for every link, each after all that it carries, with
/// the sum of passOn(joint) over the joints on its body. passOn gives a finished joint's share, at the reference point
/// of the body that carries it.
template <class Absorb, class PassOn>
void walkTipToBase(const Mechanism& mechanism, Absorb absorb, PassOn passOn) {
  using Sum = std::invoke_result_t<PassOn, const Joint&>;
  const Recursion& recursion = *mechanism.data->recurse;
  int trunk = 0;
  for (int b = 0; b < mechanism.nbranches - 1; ++b) {
    const Branch& branch = *mechanism.branch[b];

    // The outermost body of a trunk carries the child branches.
    Sum sum{};
    if (&branch == recursion.trunk[trunk]) {
      const Connect& children = *recursion.trunkConnectors[trunk++];
      for (int c = 0; c < children.n; ++c) {
        const Branch& child = *children.branch[c];
        sum += passOn(jointAt(child, child.njoints - 1));
      }
    }

    // Every other body carries the link before it.
    for (int place = 0; place < branch.njoints; ++place) {
      if (place > 0) sum = passOn(jointAt(branch, place - 1));
      absorb(linkAt(branch, place), sum);
    }
  }
}

/// S x over all of a joint's velocity coordinates, for a subspace S or its rate.
template <int Dim>
Motion<Dim> jointMotion(const Joint& joint, const MotionSubspace& subspace, const VelocityArray& x) {
  Motion<Dim> motion = x[0] * inDim<Dim>(subspace[0]);
  for (int i = 1; i < joint.info->velocityCount; ++i) motion += x[i] * inDim<Dim>(subspace[i]);
  return motion;
}

/// S x over a joint's free coordinates alone, with one entry of x for each.
template <int Dim>
Motion<Dim> freeMotion(const Joint& joint, const VelocityArray& x) {
  const IndexList& free = joint.pointer->freeVelocities;
  Motion<Dim> motion;
  for (int f = 0; f < free.size(); ++f) motion += x[f] * inDim<Dim>(joint.algebra->motionSubspace[free[f]]);
  return motion;
}

/// A motion of the body that carries a joint, moved to the reference point of the joint's own body.
template <int Dim>
Motion<Dim> carryOutward(const Joint& joint, const Motion<3>& inboardMotion) {
  return shiftMotion(inDim<Dim>(joint.algebra->parentTransform), inDim<Dim>(inboardMotion));
}

/// A load at the reference point of a joint's body, moved to that of the body that carries the joint.
template <int Dim>
Load<Dim> carryInward(const Joint& joint, const Load<Dim>& load) {
  return shiftLoad(inDim<Dim>(joint.algebra->parentTransform), load);
}

/// Adds up relative(joint), each body's motion against the one that carries it, into the joints' `sweepVector`.
template <int Dim, class Relative>
void sweepRelativeMotions(const Mechanism& mechanism, Relative relative) {
  walkBaseToTip(mechanism, [&](Link link) {
    const Joint& joint = link.joint;
    joint.algebra->sweepVector = embed(carryOutward<Dim>(joint, joint.pred->algebra->sweepVector) + relative(joint));
  });
}

}  // namespace dynacore
