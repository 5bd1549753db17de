// Each kind of constraint states its equations once, as measures that should vanish, in
//
//   template <Pass P> static void write(Constraint& constraint, RowWriter<P>& rows);
//
// Its position, velocity and acceleration equations and its assembly test are four passes over that statement.
#pragma once

#include <array>
#include <cstddef>

#include "dynacore/dynacore_common/elements/constraints/equations/measure.h"
#include "dynacore/dynacore_common/setup/methods.h"

namespace dynacore {

enum class Pass { Position, Velocity, Acceleration, Test };

constexpr bool needsSlopes(Pass pass) { return pass == Pass::Velocity || pass == Pass::Acceleration; }

/// What the solver is told about a row.
struct RowKind {
  RowCode code = RowCode::Holonomic;
  bool locked = false;
};

/// Takes a constraint's rows in order, and keeps of each what the pass is after.
template <Pass P>
class RowWriter {
 public:
  explicit RowWriter(const Constraint& constraint)
      : next_(constraint.equation->rows.data()), machine_(*constraint.data->machine) {}

  /// A length, held to the linear tolerance. The solver sees it times `scale`.
  template <int Dim>
  void length(const Measure<Dim>& error, double scale, RowKind kind = {}) {
    store(scale * error, kind);
    require(std::abs(error.value()) <= machine_.linearAssemblyTolerance);
  }

  /// An angle, held to the angular tolerance.
  template <int Dim>
  void angle(const Measure<Dim>& error, RowKind kind = {}) {
    store(error, kind, true);
    require(std::abs(error.value()) <= machine_.angularAssemblyTolerance);
  }

  /// The components of one error, whose norm is held to the tolerance.
  template <int Dim, std::size_t N>
  void lengths(const std::array<Measure<Dim>, N>& errors, double scale) {
    for (const Measure<Dim>& error : errors) store(scale * error, {});
    require(normOf(errors) <= machine_.linearAssemblyTolerance);
  }

  template <int Dim, std::size_t N>
  void angles(const std::array<Measure<Dim>, N>& errors) {
    for (const Measure<Dim>& error : errors) store(error, {}, true);
    require(normOf(errors) <= machine_.angularAssemblyTolerance);
  }

  /// A row that the test does not look at.
  template <int Dim>
  void store(const Measure<Dim>& error, RowKind kind, bool isAngle = false) {
    ConstraintRow& row = *next_++;
    if constexpr (P == Pass::Position) row.residual = error.value();
    if constexpr (needsSlopes(P)) {
      row.code = kind.code;
      row.locked = kind.locked;
      row.isAngle = isAngle;
      row.jacobian1 = embed(error.slopes.value.jacobian1);
      row.jacobian2 = embed(error.slopes.value.jacobian2);
      row.velocityRhs = error.slopes.value.rhs;
    }
    if constexpr (P == Pass::Acceleration) {
      row.jacobianRate1 = embed(error.slopes.rate.jacobian1);
      row.jacobianRate2 = embed(error.slopes.rate.jacobian2);
      row.accelerationRhs = error.slopes.rate.rhs;
    }
  }

  void zeros(RowCode code) { store(Measure<3>{}, {code}); }
  void skip(int count) { next_ += count; }

  /// A condition of the assembly test, which ends at the first that fails. A residual that is not a number must fail.
  void require(bool satisfied) {
    if constexpr (P == Pass::Test) {
      if (!satisfied) throw Violated{};
    }
  }

  /// How `require` ends the test.
  struct Violated {};

 private:
  template <int Dim, std::size_t N>
  static double normOf(const std::array<Measure<Dim>, N>& errors) {
    double sum = 0;
    for (const Measure<Dim>& error : errors) sum += error.value() * error.value();
    return P == Pass::Test ? std::sqrt(sum) : 0;
  }

  ConstraintRow* next_;
  const MachineData& machine_;
};

/// One pass over a kind's equations. Inlining all of it lets the compiler drop the derivatives that are not stored.
template <class Kind, Pass P>
[[gnu::flatten]] auto runPass(Constraint& constraint) {
  RowWriter<P> rows(constraint);
  if constexpr (P == Pass::Test) {
    try {
      Kind::write(constraint, rows);
    } catch (const typename RowWriter<P>::Violated&) {
      return true;
    }
    return false;
  } else {
    Kind::write(constraint, rows);
  }
}

/// The names under which a kind has the four passes.
struct EquationNames {
  Method test;
  Method position;
  Method velocity;
  Method acceleration;
};

template <class Kind, class Table>
void installEquations(Table& methods, const MethodInstaller& install, const EquationNames& names) {
  install(methods.testEquations, names.test, runPass<Kind, Pass::Test>);
  install(methods.positionEquations, names.position, runPass<Kind, Pass::Position>);
  install(methods.velocityEquations, names.velocity, runPass<Kind, Pass::Velocity>);
  install(methods.accelerationEquations, names.acceleration, runPass<Kind, Pass::Acceleration>);
}

}  // namespace dynacore
