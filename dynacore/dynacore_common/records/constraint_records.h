// What the engine hangs on each constraint, driver and cut joint. Side 1 is the base, side 2 the follower.
#pragma once

#include <array>

#include "dynacore/dynacore_common/records/tree_records.h"

namespace dynacore {

inline constexpr int kMaxRows = 6;  ///< of one constraint

enum class RowCode {
  Unset = 0,           ///< before the velocity equations first run
  Holonomic = 1,       ///< holds for positions, velocities and accelerations
  Nonholonomic = 2,    ///< holds from the velocities on
  Driven = 3,          ///< holonomic, of a driven or locked coordinate
  VelocityDriven = 4,  ///< nonholonomic, with a driver's right-hand side
  Inactive = 5,        ///< all zero
};

inline bool isInUse(RowCode code) { return code != RowCode::Unset && code != RowCode::Inactive; }
inline bool constrainsPosition(RowCode code) { return code == RowCode::Holonomic || code == RowCode::Driven; }

/// One constraint equation r = 0, with dr/dt = jacobian1 · V1 - jacobian2 · V2 - velocityRhs. V1 and V2 are the two
/// bodies' motions at the attachment points. In a planar machine only the in-plane entries are read.
struct ConstraintRow {
  // The constraint's own methods write these.
  RowCode code = RowCode::Unset;
  bool locked = false;   ///< a Driven row that stiction holds, not a driver
  bool isAngle = false;  ///< its residual is an angle, so a force on it is a length's divided by a length
  double residual = 0;
  double velocityRhs = 0;
  double accelerationRhs = 0;
  Load<3> jacobian1, jacobian2;
  Load<3> jacobianRate1, jacobianRate2;

  // The solver carries the blocks to the bodies' reference points and negates the second side's.
  Load<3> bodyJacobian1, bodyJacobian2;
  Load<3> bodyJacobianRate1, bodyJacobianRate2;
};

/// Constraint.equation. The mechanism's rows are numbered through the constraints' `activeRows`, in order.
struct MotionArrays {
  int rowCount = 0;
  FixedList<int, kMaxRows> activeRows;    ///< the independent rows, which the solvers enforce
  FixedList<int, kMaxRows> rowSelection;  ///< every row in use, the redundant ones included
  bool rowsChanged = false;               ///< set by a constraint whose rows changed without an event
  std::array<ConstraintRow, kMaxRows> rows{};
};

/// Constraint.locate, written by the sweeps. The attachment points are p1 + r1 and p2 + r2. A gear and a point curve
/// then move r1, r2 and their rates to the contact point.
struct ConstraintVectors {
  Vector3 r1, r2;          ///< the attachment points from the bodies' reference points
  Vector3 p1, p2;          ///< the reference points
  Vector3 r1Rate, r2Rate;  ///< time derivatives of r1 and r2
};

/// Constraint.input
struct ConstraintForces {
  VelocityArray appliedForces{};  ///< on a cut joint's coordinates, by actuators and friction
  VelocityArray drivingForces{};  ///< what each of its coordinates takes of the reaction
  Load<3> reactionLoad1;          ///< on each body, at its attachment point
  Load<3> reactionLoad2;
};

/// Constraint.data: the base of each kind's own record.
struct ConstraintData {
  virtual ~ConstraintData() = default;

  const MachineData* machine = nullptr;  ///< for the assembly tolerances
};

/// The record of a constraint's kind.
template <class Data>
Data& dataOf(const Constraint& constraint) {
  return static_cast<Data&>(*constraint.data);
}

/// Which of the mechanism's rows a vector or a matrix has.
enum class Rows {
  Active,          ///< those that the solvers enforce
  ActivePosition,  ///< the active rows that constrain positions
  InUse,           ///< the active rows and the redundant ones
};

/// Calls visit(constraint, row) for the chosen rows, in the mechanism's row order.
template <class Visit>
void forEachRow(const Mechanism& mechanism, Rows rows, Visit visit) {
  for (Constraint& constraint : constraints(mechanism)) {
    MotionArrays& equation = *constraint.equation;
    for (const int index : rows == Rows::InUse ? equation.rowSelection : equation.activeRows) {
      ConstraintRow& row = equation.rows[index];
      if (rows != Rows::ActivePosition || constrainsPosition(row.code)) visit(constraint, row);
    }
  }
}

inline int countRows(const Mechanism& mechanism, Rows rows) {
  int count = 0;
  forEachRow(mechanism, rows, [&](const Constraint&, const ConstraintRow&) { ++count; });
  return count;
}

}  // namespace dynacore
