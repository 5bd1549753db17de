// The two sweeps that turn loads into accelerations, once `ricatti` has the articulated inertias.
#include "dynacore/dynacore_common/solver/tree/articulated_body.h"
#include "dynacore/dynacore_common/solver/tree/traversal.h"

namespace dynacore {
namespace {

/// Stores a subtree's load p, and in `rates` the accelerations D⁻¹ (τ - Sᵀ p) that its joint would take on a held
/// inboard body. Without `applied`, τ is zero.
template <int Dim>
void yieldToLoad(const Joint& joint, const Load<Dim>& load, const VelocityArray* applied) {
  JointAlgebra& algebra = *joint.algebra;
  algebra.articulatedLoad = embed(load);
  const IndexList& free = joint.pointer->freeVelocities;
  VelocityArray u;
  for (int f = 0; f < free.size(); ++f) {
    u[f] = (applied ? (*applied)[free[f]] : 0) - dot(load, inDim<Dim>(algebra.motionSubspace[free[f]]));
  }
  jointResponse(joint, u, algebra.rates);
}

/// What is left of a subtree's load once its joint has yielded, at the inboard body.
template <int Dim>
Load<Dim> passOnLoad(const Joint& joint) {
  const JointAlgebra& algebra = *joint.algebra;
  return carryInward(joint, inDim<Dim>(algebra.articulatedLoad) + inertialLoad<Dim>(joint, algebra.rates.data()));
}

/// Corrects `rates` for an inboard body that accelerates: the subtree lags behind by D⁻¹ Uᵀ a.
template <int Dim>
void followInboardBody(const Joint& joint, const Motion<Dim>& carried) {
  JointAlgebra& algebra = *joint.algebra;
  const int n = joint.pointer->freeVelocities.size();
  VelocityArray drag, lag;
  for (int f = 0; f < n; ++f) drag[f] = dot(inDim<Dim>(algebra.inertiaSubspace[f]), carried);
  jointResponse(joint, drag, lag);
  for (int f = 0; f < n; ++f) algebra.rates[f] -= lag[f];
}

template <int Dim>
const SpatialInertia<Dim>& articulatedInertia(const Joint& joint) {
  return std::get<SpatialInertia<Dim>>(joint.algebra->articulatedInertia);
}

/// The loads at the joints, where something reads them.
template <int Dim>
void computeJointLoads(Mechanism& mechanism) {
  const bool outOfPlane = Dim == 2 && mechanism.data->haveForceSensors;
  for (Joint& joint : movingJoints(mechanism)) {
    if (!outOfPlane && !joint.methods->dynamicOutputs && !joint.methods->eventInputs) continue;
    const JointAlgebra& algebra = *joint.algebra;
    const Motion<Dim> carried = carryOutward<Dim>(joint, joint.pred->algebra->bodyAcceleration);
    storeJointLoads(joint, embed(inDim<Dim>(algebra.articulatedLoad) + articulatedInertia<Dim>(joint) * carried +
                                 inertialLoad<Dim>(joint, algebra.rates.data())));
  }
  if (outOfPlane) addOutOfPlaneReactions(mechanism);
}

}  // namespace

template <int Dim>
[[gnu::flatten]] void acceleration(Mechanism& mechanism, bool withReactions) {
  // Inward: each subtree's load, with the accelerations that are known beforehand.
  const auto absorb = [](Link link, const Load<Dim>& outboard) {
    const Joint& joint = link.joint;
    const JointAlgebra& algebra = *joint.algebra;
    Motion<Dim> known = inDim<Dim>(algebra.biasAcceleration);
    for (const int i : joint.pointer->drivenVelocities) {
      known += joint.data->accelerations[i] * inDim<Dim>(algebra.motionSubspace[i]);
    }
    yieldToLoad(joint, outboard + inDim<Dim>(algebra.biasForce) + articulatedInertia<Dim>(joint) * known,
                joint.info->hasForceActuation ? &joint.input->appliedForces : nullptr);
  };
  walkTipToBase(mechanism, absorb, [](const Joint& joint) { return passOnLoad<Dim>(joint); });

  // Outward: each joint's accelerations from its inboard body's, and then its own body's.
  walkBaseToTip(mechanism, [](Link link) {
    const Joint& joint = link.joint;
    JointAlgebra& algebra = *joint.algebra;
    VelocityArray& accelerations = joint.data->accelerations;
    const Motion<Dim> carried = carryOutward<Dim>(joint, joint.pred->algebra->bodyAcceleration);
    followInboardBody(joint, carried);
    const IndexList& free = joint.pointer->freeVelocities;
    for (int f = 0; f < free.size(); ++f) accelerations[free[f]] = algebra.rates[f];
    algebra.bodyAcceleration = embed(carried + inDim<Dim>(algebra.biasAcceleration) +
                                     jointMotion<Dim>(joint, algebra.motionSubspace, accelerations));
  });

  if (!withReactions) return;
  computeJointLoads<Dim>(mechanism);
  for (Constraint& constraint : constraints(mechanism)) constraint.methods->accelerationParameters(constraint);
}

template <int Dim>
[[gnu::flatten]] void respondToBiasForces(Mechanism& mechanism) {
  const auto absorb = [](Link link, const Load<Dim>& outboard) {
    yieldToLoad(link.joint, outboard + inDim<Dim>(link.joint.algebra->biasForce), nullptr);
  };
  walkTipToBase(mechanism, absorb, [](const Joint& joint) { return passOnLoad<Dim>(joint); });

  walkBaseToTip(mechanism, [](Link link) {
    const Joint& joint = link.joint;
    const Motion<Dim> carried = carryOutward<Dim>(joint, joint.pred->algebra->sweepVector);
    followInboardBody(joint, carried);
    joint.algebra->sweepVector = embed(carried + freeMotion<Dim>(joint, joint.algebra->rates));
  });
}

void storeJointLoads(Joint& joint, const Load<3>& transmitted) {
  JointForces& forces = *joint.input;
  forces.transmittedLoad = transmitted;
  forces.reactionLoad = -shiftLoad(joint.data->translation, transmitted);
  for (const int i : joint.pointer->drivenVelocities) {
    forces.drivingForces[i] = dot(transmitted, joint.algebra->motionSubspace[i]);
  }
}

void addOutOfPlaneReactions(Mechanism& mechanism) {
  const auto absorb = [](Link link, const Load<3>& outboard) {
    const Load<3> total = outboard + link.joint.algebra->biasForce;
    const Load<3> outOfPlane = total - embed(inDim<2>(total));
    storeJointLoads(link.joint, link.joint.input->transmittedLoad + outOfPlane);
  };
  walkTipToBase(mechanism, absorb, [](const Joint& joint) { return carryInward(joint, joint.input->transmittedLoad); });
}

template void acceleration<2>(Mechanism&, bool);
template void acceleration<3>(Mechanism&, bool);
template void respondToBiasForces<2>(Mechanism&);
template void respondToBiasForces<3>(Mechanism&);

}  // namespace dynacore
