// A quantity together with its derivative. The operators apply the product rule, so the code of a formula also gives
// the formula's rate.
#pragma once

#include <cmath>

#include "dynacore/dynacore_common/numerics/vector.h"

namespace dynacore {

// Carries first derivatives forward through scalar and vector formulas: each result takes its
// value from the operands' values and its rate from their values and rates. Division goes through
// the reciprocal and the product, and normalising through the dot product, square root and
// division. A plain double factor counts as constant.
template <class T>
struct Rated {
  T value{};
  T rate{};

  friend Rated operator+(const Rated& a, const Rated& b) { return {a.value + b.value, a.rate + b.rate}; }
  friend Rated operator-(const Rated& a, const Rated& b) { return {a.value - b.value, a.rate - b.rate}; }
  friend Rated operator-(const Rated& a) { return {-a.value, -a.rate}; }
  friend Rated operator*(double factor, const Rated& a) { return {factor * a.value, factor * a.rate}; }
};

// Lets `cross` return Rated{...} without naming a type that depends on its operands.
template <class T>
Rated(T, T) -> Rated<T>;

template <class T>
Rated<T> operator*(const Rated<double>& factor, const Rated<T>& a) {
  return {factor.value * a.value, factor.rate * a.value + factor.value * a.rate};
}

// Value 2 with rate 4 gives 0.5 with rate -1. The value must not be 0.
inline Rated<double> reciprocal(const Rated<double>& x) { return {1 / x.value, -x.rate / (x.value * x.value)}; }

template <class T>
Rated<T> operator/(const Rated<T>& a, const Rated<double>& divisor) {
  return reciprocal(divisor) * a;
}

template <class T>
Rated<double> dot(const Rated<T>& a, const Rated<T>& b) {
  return {dot(a.value, b.value), dot(a.rate, b.value) + dot(a.value, b.rate)};
}

template <class A, class B>
auto cross(const Rated<A>& a, const Rated<B>& b) {
  // The operands keep their order in both terms, since swapping them flips the sign.
  return Rated{cross(a.value, b.value), cross(a.rate, b.value) + cross(a.value, b.rate)};
}

inline Rated<double> sin(const Rated<double>& x) { return {std::sin(x.value), std::cos(x.value) * x.rate}; }
inline Rated<double> cos(const Rated<double>& x) { return {std::cos(x.value), -std::sin(x.value) * x.rate}; }

// The value must be positive: at 0 the rate divides by 0. Value 9 with rate 6 gives 3 with rate 1.
inline Rated<double> sqrt(const Rated<double>& x) {
  const double root = std::sqrt(x.value);
  return {root, x.rate / (2 * root)};
}

template <int N>
Rated<double> norm(const Rated<Vector<N>>& a) {
  return sqrt(dot(a, a));
}

// Needs a nonzero vector. The rate loses its part along the vector: (3, 0) with rate (1, 6) gives
// (1, 0) with rate (0, 2).
template <int N>
Rated<Vector<N>> normalised(const Rated<Vector<N>>& a) {
  return a / norm(a);
}

/// A vector that is fixed in a body which turns at `omega`.
template <class Omega, int N>
Rated<Vector<N>> turningAt(const Omega& omega, const Vector<N>& vector) {
  return {vector, cross(omega, vector)};
}

}  // namespace dynacore
