#include "dynacore/dynacore_common/solver/assembly/row_selection.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {
namespace {

bool isBaseRow(const ConstraintRow& row) {
  return row.code == RowCode::Holonomic || (row.code == RowCode::Driven && row.locked);
}

bool isDriverRow(const ConstraintRow& row) { return !isBaseRow(row) && row.code != RowCode::Nonholonomic; }

/// What rounding leaves in the Jacobian of active rows that the tree satisfies by itself, such as those of a door's
/// second hinge. Relative to each other, such entries would pass for a rank.
double jacobianNoise(const Mechanism& mechanism) {
  double largest = 0;
  forEachRow(mechanism, Rows::Active, [&](const Constraint&, const ConstraintRow& row) {
    for (const Load<3>& block : {row.bodyJacobian1, row.bodyJacobian2}) {
      for (int i = 0; i < 3; ++i) largest = std::max({largest, std::abs(block.moment[i]), std::abs(block.force[i])});
    }
  });
  return kRoundoff * largest;
}

/// Factors the Jacobian, or its transpose, that stands in `normalMatrix`. `pivots` then lists its columns, the
/// independent ones first.
int factorForRank(const Mechanism& mechanism, int rows, int columns) {
  KinematicData& work = *mechanism.kdata;
  work.normalMatrixFactored = false;
  qrFactorFree(rows, columns, work.normalMatrix.data(), work.qrTau.data(), work.pivots.data(), work.qrWork.data());
  return rankFromR(work.normalMatrix.data(), rows, columns, jacobianNoise(mechanism));
}

int rankOfActiveRows(Mechanism& mechanism) {
  mechanism.methods->transposeJacobianMethod(mechanism, mechanism.kdata->normalMatrix.data());
  return factorForRank(mechanism, numberFreeVelocities(mechanism), countRows(mechanism, Rows::Active));
}

bool activeRowsAreIndependent(Mechanism& mechanism) {
  return rankOfActiveRows(mechanism) == countRows(mechanism, Rows::Active);
}

/// Drops the active rows for which keep(row, its number among them) is false.
template <class Keep>
void filterActiveRows(Mechanism& mechanism, Keep keep) {
  int number = 0;
  for (const Constraint& constraint : constraints(mechanism)) {
    MotionArrays& equation = *constraint.equation;
    const auto candidates = std::exchange(equation.activeRows, {});
    for (const int index : candidates) {
      if (keep(equation.rows[index], number++)) equation.activeRows.push_back(index);
    }
  }
}

}  // namespace

int activateRowsInUse(Mechanism& mechanism) {
  mechanism.methods->setVelocityConstraintMethod(mechanism);
  for (const Constraint& constraint : constraints(mechanism)) {
    MotionArrays& equation = *constraint.equation;
    equation.rowSelection.clear();
    for (int index = 0; index < equation.rowCount; ++index) {
      if (isInUse(equation.rows[index].code)) equation.rowSelection.push_back(index);
    }
    equation.activeRows = equation.rowSelection;
    equation.rowsChanged = false;
  }
  return countRows(mechanism, Rows::Active);
}

int velocityJacobianRank(Mechanism& mechanism, int drivenColumns) {
  double* jacobian = mechanism.kdata->normalMatrix.data();
  const int columns = mechanism.methods->velocityJacobianMethod(mechanism, jacobian, drivenColumns);
  return factorForRank(mechanism, countRows(mechanism, Rows::Active), columns);
}

void selectIndependentRows(Mechanism& mechanism) {
  // Among the base rows, pivoting decides.
  filterActiveRows(mechanism, [](const ConstraintRow& row, int /*number*/) { return isBaseRow(row); });
  const int rank = rankOfActiveRows(mechanism);
  const std::span independent = std::span(mechanism.kdata->pivots).first(rank);
  std::ranges::sort(independent);
  filterActiveRows(mechanism,
                   [&](const ConstraintRow&, int number) { return std::ranges::binary_search(independent, number); });

  // Among the nonholonomic rows, their order does.
  for (const Constraint& constraint : constraints(mechanism)) {
    MotionArrays& equation = *constraint.equation;
    for (const int index : equation.rowSelection) {
      if (equation.rows[index].code != RowCode::Nonholonomic) continue;
      equation.activeRows.push_back(index);
      if (!activeRowsAreIndependent(mechanism)) equation.activeRows.pop_back();
    }
  }
}

const Constraint* addDriverRows(Mechanism& mechanism) {
  const Constraint* redundantDriver = nullptr;
  for (const Constraint& constraint : constraints(mechanism)) {
    MotionArrays& equation = *constraint.equation;
    for (const int index : equation.rowSelection) {
      if (!isDriverRow(equation.rows[index])) continue;
      equation.activeRows.push_back(index);
      if (redundantDriver == nullptr && !activeRowsAreIndependent(mechanism)) redundantDriver = &constraint;
    }
  }
  return redundantDriver;
}

void countActiveRows(Mechanism& mechanism) {
  if (mechanism.kdata == nullptr) return;
  KinematicData& work = *mechanism.kdata;
  work.numActiveRows = countRows(mechanism, Rows::Active);
  work.numActivePositionRows = countRows(mechanism, Rows::ActivePosition);
  work.normalMatrixFactored = false;
}

}  // namespace dynacore
