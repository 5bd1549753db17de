// The articulated inertias: what each subtree weighs, as felt at its joint, while all joints beyond it yield.
#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/solver/tree/articulated_body.h"
#include "dynacore/dynacore_common/solver/tree/traversal.h"

namespace dynacore {
namespace {

using JointMatrix = decltype(JointAlgebra::jointInverse);

[[noreturn]] void throwSingularMotion(const Joint& joint) {
  throw setErrorMsg(
      "Error originates in Mechanical block %s. Motion is singular (mass matrix is singular). Check mass properties "
      "and joint axes of attached bodies.",
      {joint.blockName});
}

/// Replaces the n x n matrix in `jointInverse` by its inverse.
[[gnu::noinline]] void invertJointInertia(const Joint& joint, int n, const MachineData& settings) {
  JointMatrix& matrix = joint.algebra->jointInverse;
  JointMatrix factor = matrix;
  VelocityArray work, tau;
  std::array<int, kMaxVelocities> pivots;

  // Cholesky where it can be trusted, else pivoted QR, which also tells the rank.
  const bool definite =
      choleskyFactor(factor.data(), n) &&
      !(settings.detectSingularities && isIllConditioned(factor.data(), work.data(), n, settings.sqrtEps));
  if (!definite) {
    factor = matrix;
    qrFactorFree(n, n, factor.data(), tau.data(), pivots.data(), work.data());
    if (rankFromR(factor.data(), n, n) < n) throwSingularMotion(joint);
  }

  for (int j = 0; j < n; ++j) {
    double* column = &matrix[j * n];
    for (int i = 0; i < n; ++i) column[i] = i == j ? 1 : 0;
    if (definite) {
      choleskySolve(factor.data(), column, n);
    } else {
      qrRankSolve(n, n, factor.data(), column, tau.data(), pivots.data());
    }
  }
}

}  // namespace

template <int Dim>
[[gnu::flatten]] void ricatti(Mechanism& mechanism) {
  // A subtree's inertia I is its first body's and what the joints on that body pass on.
  const auto absorb = [&](Link link, SpatialInertia<Dim> inertia) {
    const Joint& joint = link.joint;
    JointAlgebra& algebra = *joint.algebra;
    inertia += bodySpatialInertia<Dim>(*link.body.data);
    std::get<SpatialInertia<Dim>>(algebra.articulatedInertia) = inertia;

    // Along the free coordinates it is D = Sᵀ U, with U = I S.
    const IndexList& free = joint.pointer->freeVelocities;
    const int n = free.size();
    JointMatrix& D = algebra.jointInverse;
    for (int f = 0; f < n; ++f) {
      const Load<Dim> U = inertia * inDim<Dim>(algebra.motionSubspace[free[f]]);
      algebra.inertiaSubspace[f] = embed(U);
      for (int g = 0; g <= f; ++g) D[g + f * n] = D[f + g * n] = dot(U, inDim<Dim>(algebra.motionSubspace[free[g]]));
    }
    if (n == 1) {
      if (D[0] == 0) throwSingularMotion(joint);
      D[0] = 1 / D[0];
    } else if (n > 1) {
      invertJointInertia(joint, n, *mechanism.data);
    }
  };

  // A joint passes on only what it cannot yield to: I - U D⁻¹ Uᵀ.
  const auto passOn = [](const Joint& joint) {
    const JointAlgebra& algebra = *joint.algebra;
    SpatialInertia<Dim> inertia = std::get<SpatialInertia<Dim>>(algebra.articulatedInertia);
    const int n = joint.pointer->freeVelocities.size();
    for (int f = 0; f < n; ++f) {
      subtractOuter(inertia, inDim<Dim>(algebra.inertiaSubspace[f]),
                    inertialLoad<Dim>(joint, &algebra.jointInverse[f * n]));
    }
    return shiftInertia(inDim<Dim>(algebra.parentTransform), inertia);
  };

  walkTipToBase(mechanism, absorb, passOn);
}

template void ricatti<2>(Mechanism&);
template void ricatti<3>(Mechanism&);

}  // namespace dynacore
