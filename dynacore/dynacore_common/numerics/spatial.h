// Motions and loads of rigid bodies, in the plane (Dim 2) and in space (Dim 3).
//
// Storage is always spatial and arithmetic is Dim-sized. A planar machine is turned into the x-y plane at set-up and
// keeps the same records as a spatial one: rotations about z, angular quantities along z, points at a constant height.
// A method reads the part that its dimension uses with `inDim` and stores a result with `embed`, so code that is not
// worth specialising simply works in three dimensions on both.
#pragma once

#include <type_traits>

#include "dynacore/dynacore_common/numerics/vector.h"

namespace dynacore {

/// An angular velocity or a moment: a vector in space, its component along the normal in the plane.
template <int Dim>
using Angular = std::conditional_t<Dim == 3, Vector3, double>;

/// The velocity (or acceleration) of a body: angular, and linear at one point of it. World axes.
template <int Dim>
struct Motion {
  Angular<Dim> angular{};
  Vector<Dim> linear{};

  Motion& operator+=(const Motion& other) { return *this = *this + other; }
  Motion& operator-=(const Motion& other) { return *this = *this - other; }
  friend Motion operator+(const Motion& a, const Motion& b) { return {a.angular + b.angular, a.linear + b.linear}; }
  friend Motion operator-(const Motion& a, const Motion& b) { return {a.angular - b.angular, a.linear - b.linear}; }
  friend Motion operator-(const Motion& a) { return {-a.angular, -a.linear}; }
  friend Motion operator*(double factor, const Motion& a) { return {factor * a.angular, factor * a.linear}; }
};

/// A moment about one point and a force through it. World axes. A constraint's Jacobian row is a load too: the one
/// that a unit multiplier exerts.
template <int Dim>
struct Load {
  Angular<Dim> moment{};
  Vector<Dim> force{};

  Load& operator+=(const Load& other) { return *this = *this + other; }
  Load& operator-=(const Load& other) { return *this = *this - other; }
  friend Load operator+(const Load& a, const Load& b) { return {a.moment + b.moment, a.force + b.force}; }
  friend Load operator-(const Load& a, const Load& b) { return {a.moment - b.moment, a.force - b.force}; }
  friend Load operator-(const Load& a) { return {-a.moment, -a.force}; }
  friend Load operator*(double factor, const Load& a) { return {factor * a.moment, factor * a.force}; }
};

/// The power of a load in a motion, both taken at the same point.
template <int Dim>
double dot(const Load<Dim>& load, const Motion<Dim>& motion) {
  return dot(load.moment, motion.angular) + dot(load.force, motion.linear);
}

/// Moves a load acting at `offset` from a point to that point.
template <int Dim>
Load<Dim> shiftLoad(const Vector<Dim>& offset, const Load<Dim>& load) {
  return {load.moment + cross(offset, load.force), load.force};
}

/// Moves a motion from its point to the point of the same body at `offset` from it. For an acceleration the result
/// lacks the centripetal term.
template <int Dim>
Motion<Dim> shiftMotion(const Vector<Dim>& offset, const Motion<Dim>& motion) {
  return {motion.angular, motion.linear + cross(motion.angular, offset)};
}

// ---- From storage to the dimension in use ----

template <int Dim>
Vector<Dim> inDim(const Vector3& v) {
  return Vector<Dim>::from(v.entries);
}

template <int Dim>
Angular<Dim> angularInDim(const Vector3& v) {
  if constexpr (Dim == 3) {
    return v;
  } else {
    return v[2];
  }
}

template <int Dim>
Matrix<Dim> inDim(const Matrix3& rotation) {
  Matrix<Dim> part;
  for (int j = 0; j < Dim; ++j) part.columns[j] = inDim<Dim>(rotation.columns[j]);
  return part;
}

template <int Dim>
Motion<Dim> inDim(const Motion<3>& motion) {
  return {angularInDim<Dim>(motion.angular), inDim<Dim>(motion.linear)};
}

template <int Dim>
Load<Dim> inDim(const Load<3>& load) {
  return {angularInDim<Dim>(load.moment), inDim<Dim>(load.force)};
}

// ---- And back ----

inline Vector3 embed(double angular) { return {0, 0, angular}; }
inline Vector3 embed(const Vector2& v) { return {v[0], v[1], 0}; }
inline Vector3 embed(const Vector3& v) { return v; }
inline Matrix3 embed(const Matrix3& rotation) { return rotation; }
inline Matrix3 embed(const Matrix2& rotation) {
  return {{embed(rotation.columns[0]), embed(rotation.columns[1]), Vector3{0, 0, 1}}};
}

template <int Dim>
Motion<3> embed(const Motion<Dim>& motion) {
  return {embed(motion.angular), embed(motion.linear)};
}

template <int Dim>
Load<3> embed(const Load<Dim>& load) {
  return {embed(load.moment), embed(load.force)};
}

/// rotation * v. In the plane v keeps its height.
template <int Dim>
Vector3 rotate(const Matrix3& rotation, const Vector3& v) {
  if constexpr (Dim == 3) {
    return rotation * v;
  } else {
    const Vector2 turned = inDim<2>(rotation) * inDim<2>(v);
    return {turned[0], turned[1], v[2]};
  }
}

}  // namespace dynacore
