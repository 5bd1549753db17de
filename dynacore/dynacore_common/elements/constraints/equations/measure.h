// A measure is a number that depends on the poses of a constraint's two bodies and on the time, such as a cosine or a
// distance. It carries its derivatives through arithmetic, so writing down a residual gives the whole row.
#pragma once

#include "dynacore/dynacore_common/numerics/rated.h"
#include "dynacore/dynacore_common/numerics/spatial.h"

namespace dynacore {

/// The first derivatives of a measure m, signed as in a ConstraintRow: dm/dt = jacobian1 · V1 - jacobian2 · V2 - rhs.
template <int Dim>
struct Slopes {
  Load<Dim> jacobian1, jacobian2;
  double rhs = 0;

  friend Slopes operator+(const Slopes& a, const Slopes& b) {
    return {a.jacobian1 + b.jacobian1, a.jacobian2 + b.jacobian2, a.rhs + b.rhs};
  }
  friend Slopes operator-(const Slopes& a, const Slopes& b) {
    return {a.jacobian1 - b.jacobian1, a.jacobian2 - b.jacobian2, a.rhs - b.rhs};
  }
  friend Slopes operator-(const Slopes& a) { return {-a.jacobian1, -a.jacobian2, -a.rhs}; }
  friend Slopes operator*(double factor, const Slopes& a) {
    return {factor * a.jacobian1, factor * a.jacobian2, factor * a.rhs};
  }
};

template <int Dim>
struct Measure {
  Rated<double> amount;
  Rated<Slopes<Dim>> slopes;

  double value() const { return amount.value; }

  friend Measure operator+(const Measure& a, const Measure& b) { return {a.amount + b.amount, a.slopes + b.slopes}; }
  friend Measure operator-(const Measure& a, const Measure& b) { return {a.amount - b.amount, a.slopes - b.slopes}; }
  friend Measure operator-(const Measure& a) { return {-a.amount, -a.slopes}; }
  friend Measure operator*(const Measure& a, const Measure& b) {
    return {a.amount * b.amount, b.amount * a.slopes + a.amount * b.slopes};
  }
  friend Measure operator/(const Measure& a, const Measure& b) {
    const Rated<double> quotient = a.amount / b.amount;
    return {quotient, (a.slopes - quotient * b.slopes) / b.amount};
  }

  friend Measure operator+(const Measure& a, double b) { return {{a.amount.value + b, a.amount.rate}, a.slopes}; }
  friend Measure operator-(const Measure& a, double b) { return a + -b; }
  friend Measure operator-(double a, const Measure& b) { return -b + a; }
  friend Measure operator*(double a, const Measure& b) { return {a * b.amount, a * b.slopes}; }
  friend Measure operator/(const Measure& a, double b) { return 1 / b * a; }

  friend Measure sin(const Measure& a) { return {sin(a.amount), cos(a.amount) * a.slopes}; }
  friend Measure cos(const Measure& a) { return {cos(a.amount), -sin(a.amount) * a.slopes}; }
  friend Measure sqrt(const Measure& a) { return {sqrt(a.amount), a.slopes / (2 * sqrt(a.amount))}; }
};

/// A given function of the time, by its value and its first two derivatives.
template <int Dim>
Measure<Dim> prescribed(double position, double velocity, double acceleration) {
  return {{position, velocity}, {{{}, {}, -velocity}, {{}, {}, -acceleration}}};
}

}  // namespace dynacore
