// The inertia of a rigid or an articulated body about one point: the symmetric map from accelerations to loads.
#pragma once

#include "dynacore/dynacore_common/numerics/spatial.h"

namespace dynacore {

/// moment = angular α + coupling a, force = couplingᵀ α + linear a. World axes.
template <int Dim>
struct SpatialInertia {
  std::conditional_t<Dim == 3, Matrix3, double> angular{};
  std::conditional_t<Dim == 3, Matrix3, Vector2> coupling{};
  Matrix<Dim> linear{};

  SpatialInertia& operator+=(const SpatialInertia& other) {
    angular += other.angular;
    coupling += other.coupling;
    linear += other.linear;
    return *this;
  }
};

inline Load<3> operator*(const SpatialInertia<3>& inertia, const Motion<3>& motion) {
  return {inertia.angular * motion.angular + inertia.coupling * motion.linear,
          transposeTimes(inertia.coupling, motion.angular) + inertia.linear * motion.linear};
}

inline Load<2> operator*(const SpatialInertia<2>& inertia, const Motion<2>& motion) {
  return {inertia.angular * motion.angular + dot(inertia.coupling, motion.linear),
          inertia.coupling * motion.angular + inertia.linear * motion.linear};
}

/// inertia -= a bᵀ, as one term of a sum that is symmetric: only the upper triangle of a bᵀ is used.
template <int Dim>
void subtractOuter(SpatialInertia<Dim>& inertia, const Load<Dim>& a, const Load<Dim>& b) {
  if constexpr (Dim == 3) {
    inertia.angular =
        Matrix3::symmetric([&](int i, int j) { return inertia.angular(i, j) - a.moment[i] * b.moment[j]; });
    inertia.coupling -= outer(a.moment, b.force);
  } else {
    inertia.angular -= a.moment * b.moment;
    inertia.coupling -= a.moment * b.force;
  }
  inertia.linear = Matrix<Dim>::symmetric([&](int i, int j) { return inertia.linear(i, j) - a.force[i] * b.force[j]; });
}

/// Moves an inertia taken at `offset` from a point to that point: X I Xᵀ, with X the operator of `shiftLoad`.
template <int Dim>
SpatialInertia<Dim> shiftInertia(const Vector<Dim>& offset, const SpatialInertia<Dim>& inertia) {
  // With r× the cross product by the offset: coupling' = coupling + r× linear,
  // and angular' = angular + r× couplingᵀ + coupling' r×ᵀ.
  SpatialInertia<Dim> shifted = inertia;
  if constexpr (Dim == 3) {
    Matrix3 before, after;
    for (int j = 0; j < 3; ++j) shifted.coupling.columns[j] += cross(offset, inertia.linear.columns[j]);
    for (int j = 0; j < 3; ++j) {
      before.columns[j] = cross(offset, inertia.coupling.row(j));
      after.columns[j] = cross(offset, shifted.coupling.row(j));
    }
    shifted.angular =
        Matrix3::symmetric([&](int i, int j) { return inertia.angular(i, j) + before(i, j) + after(j, i); });
  } else {
    for (int j = 0; j < 2; ++j) shifted.coupling[j] += cross(offset, inertia.linear.columns[j]);
    shifted.angular += cross(offset, inertia.coupling + shifted.coupling);
  }
  return shifted;
}

}  // namespace dynacore
