// From a closed loop's prescribed motion to its accelerations, and on to the loads that produce them.
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/kinematics/kinematics.h"
#include "dynacore/dynacore_common/solver/projection/projections.h"
#include "dynacore/dynacore_common/solver/rows/multipliers.h"
#include "dynacore/dynacore_common/solver/rows/rows.h"
#include "dynacore/dynacore_common/solver/tree/articulated_body.h"
#include "dynacore/dynacore_common/solver/tree/sweeps.h"

namespace dynacore {
namespace {

/// Leaves in each joint's `articulatedLoad` what it must transmit to move its subtree against the bias forces, and in
/// `rates` the part along its free coordinates.
template <int Dim>
void sumRequiredLoads(Mechanism& mechanism) {
  for (const auto [joint, body] : movingLinks(mechanism)) {
    JointAlgebra& algebra = *joint.algebra;
    const Load<Dim> inertial = bodySpatialInertia<Dim>(*body.data) * inDim<Dim>(algebra.bodyAcceleration);
    algebra.articulatedLoad = embed(inertial + inDim<Dim>(algebra.biasForce));
  }
  treeSweepTipToBase<Dim>(mechanism);
}

}  // namespace

template <int Dim>
void kinematicAcceleration(Mechanism& mechanism) {
  setAccelerationConstraints<Dim>(mechanism);
  dynamicSweep<Dim>(mechanism);

  // The rows determine the free accelerations, so the least change from zero finds them.
  for (const Joint& joint : movingJoints(mechanism)) {
    for (const int i : joint.pointer->freeVelocities) joint.data->accelerations[i] = 0;
  }
  projectAcceleration<Dim>(mechanism, false);
  sweepAcceleration<Dim>(mechanism);
}

template <int Dim>
void kinematicLagrange(Mechanism& mechanism) {
  dynamicSweep<Dim>(mechanism);
  external<Dim>(mechanism);

  // A free coordinate transmits only what its actuator applies. The constraints must take the difference d.
  sumRequiredLoads<Dim>(mechanism);
  for (const Joint& joint : movingJoints(mechanism)) {
    const IndexList& free = joint.pointer->freeVelocities;
    VelocityArray& defects = joint.algebra->rates;
    for (int f = 0; f < free.size(); ++f) defects[f] = joint.input->appliedForces[free[f]] - defects[f];
  }

  // Jᵀ λ = d, by way of J Jᵀ λ = J d.
  double* multipliers = mechanism.kdata->rowMultipliers.data();
  treeSweepBaseToTip<Dim>(mechanism);
  gatherRows<Dim>(mechanism, multipliers, Rows::Active);
  solveNormalEquations(mechanism, multipliers);
  reconstructForce<Dim>(mechanism, multipliers);

  // With the constraints' loads among the bias forces, the same sums are what the joints really transmit.
  sumRequiredLoads<Dim>(mechanism);
  for (Joint& joint : movingJoints(mechanism)) storeJointLoads(joint, joint.algebra->articulatedLoad);
  if constexpr (Dim == 2) addOutOfPlaneReactions(mechanism);
}

template void kinematicAcceleration<2>(Mechanism&);
template void kinematicAcceleration<3>(Mechanism&);
template void kinematicLagrange<2>(Mechanism&);
template void kinematicLagrange<3>(Mechanism&);

}  // namespace dynacore
