// Forward dynamics of the tree by the articulated-body method, in world axes. After the position and velocity sweeps
// an evaluation runs dynamicSweep, external, ricatti, (lagrange, with constraints) and acceleration.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// Turns each body's inertia into world axes and forms the velocity-product terms `biasAcceleration` and `biasForce`.
template <int Dim>
void dynamicSweep(Mechanism& mechanism);

/// Subtracts weights, body actuators and the cut joints' actuators from `biasForce`. In the plane too these are spatial
/// loads, whose out-of-plane part shows in the joints' reactions.
template <int Dim>
void external(Mechanism& mechanism);

/// Computes each subtree's articulated inertia and inverts it along its joint. Depends on positions only.
template <int Dim>
void ricatti(Mechanism& mechanism);

/// Solves for the free joint accelerations and sweeps the bodies'. `withReactions` adds the joints' loads and the
/// accelerations of the constraints' coordinates.
template <int Dim>
void acceleration(Mechanism& mechanism, bool withReactions);

/// The linear part of `acceleration`: takes each `biasForce` as a load on a body at rest, and writes minus the free
/// accelerations that these loads give into `rates`.
template <int Dim>
void respondToBiasForces(Mechanism& mechanism);

/// Fills a joint's JointForces from the load that it transmits to its body, given at the outboard point.
void storeJointLoads(Joint& joint, const Load<3>& transmitted);

/// Sums the out-of-plane part of `biasForce` over each subtree of a planar machine, and adds it to the loads that
/// `storeJointLoads` has just stored.
void addOutOfPlaneReactions(Mechanism& mechanism);

/// (Sᵀ I S)⁻¹ u: the accelerations of a joint's free coordinates under loads u along them, while the inboard body
/// is held.
inline void jointResponse(const Joint& joint, const VelocityArray& u, VelocityArray& response) {
  const int n = joint.pointer->freeVelocities.size();
  const double* inverse = joint.algebra->jointInverse.data();
  for (int f = 0; f < n; ++f, inverse += n) {
    double sum = inverse[0] * u[0];
    for (int g = 1; g < n; ++g) sum += inverse[g] * u[g];
    response[f] = sum;
  }
}

/// U x: the load that a joint's subtree needs for accelerations x of the free coordinates.
template <int Dim>
Load<Dim> inertialLoad(const Joint& joint, const double* x) {
  Load<Dim> load;
  for (int f = 0; f < joint.pointer->freeVelocities.size(); ++f) {
    load += x[f] * inDim<Dim>(joint.algebra->inertiaSubspace[f]);
  }
  return load;
}

/// A body's inertia about its reference point, in world axes.
template <int Dim>
SpatialInertia<Dim> bodySpatialInertia(const BodyData& body) {
  const Vector<Dim> moment = body.mass * inDim<Dim>(body.centreOfMass);
  SpatialInertia<Dim> inertia;
  for (int i = 0; i < Dim; ++i) inertia.linear(i, i) = body.mass;
  if constexpr (Dim == 3) {
    inertia.angular = body.referenceInertia;
    inertia.coupling = {{{0, moment[2], -moment[1]}, {-moment[2], 0, moment[0]}, {moment[1], -moment[0], 0}}};
  } else {
    inertia.angular = body.referenceInertia(2, 2);
    inertia.coupling = {-moment[1], moment[0]};
  }
  return inertia;
}

}  // namespace dynacore
