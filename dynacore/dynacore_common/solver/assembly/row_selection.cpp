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

/// The largest entry of a row's blocks at the bodies' reference points.
double largestEntry(const ConstraintRow& row) {
  double largest = 0;
  for (const Load<3>& block : {row.bodyJacobian1, row.bodyJacobian2}) {
    for (int i = 0; i < 3; ++i) largest = std::max({largest, std::abs(block.moment[i]), std::abs(block.force[i])});
  }
  return largest;
}

/// What rounding leaves in the Jacobian of active rows that the tree satisfies by itself, such as those of a door's
/// second hinge. Relative to each other, such entries would pass for a rank.
double jacobianNoise(const Mechanism& mechanism) {
  double largest = 0;
  forEachRow(mechanism, Rows::Active,
             [&](const Constraint&, const ConstraintRow& row) { largest = std::max(largest, largestEntry(row)); });
  return kRoundoff * largest;
}

/// The same for one row, in that row's own unit. A row that holds a connector's angle carries a force of one over the
/// link's length: in a loop of a micrometre it is a million times a length row's, and beside it the length row, whose
/// entries are the loop's lever arms, would look like rounding.
double rowNoise(const ConstraintRow& row) { return kRoundoff * largestEntry(row); }

/// Factors a Jacobian of the active rows, or its transpose, by default the one that stands in `normalMatrix`.
/// `pivots` then lists its columns, the independent ones first.
int factorForRank(const Mechanism& mechanism, int rows, int columns, double* matrix = nullptr) {
  KinematicData& work = *mechanism.kdata;
  work.normalMatrixFactored = false;
  if (matrix == nullptr) matrix = work.normalMatrix.data();
  qrFactorFree(rows, columns, matrix, work.qrTau.data(), work.pivots.data(), work.qrWork.data());
  return rankFromR(matrix, rows, columns, jacobianNoise(mechanism));
}

/// As `factorForRank` for a transposed Jacobian, whose columns are rows, each judged against the rounding of its own
/// entries in `noise`.
int factorTransposedForRank(const Mechanism& mechanism, int height, int columns, double* matrix, const double* noise) {
  KinematicData& work = *mechanism.kdata;
  work.normalMatrixFactored = false;
  qrFactorFree(height, columns, matrix, work.qrTau.data(), work.pivots.data(), work.qrWork.data());
  return rankFromR(matrix, height, columns, work.pivots.data(), noise);
}

int rankOfActiveRows(Mechanism& mechanism) {
  KinematicData& work = *mechanism.kdata;
  mechanism.methods->transposeJacobianMethod(mechanism, work.normalMatrix.data());
  double* noise = work.rowNoise.data();
  forEachRow(mechanism, Rows::Active, [&](const Constraint&, const ConstraintRow& row) { *noise++ = rowNoise(row); });
  return factorTransposedForRank(mechanism, numberFreeVelocities(mechanism), countRows(mechanism, Rows::Active),
                                 work.normalMatrix.data(), work.rowNoise.data());
}

bool activeRowsAreIndependent(Mechanism& mechanism) {
  return rankOfActiveRows(mechanism) == countRows(mechanism, Rows::Active);
}

/// Lets the rows in use stand in for the active ones while it lasts, so that the methods that read the active rows
/// read them all.
class RowsInUseScope {
 public:
  explicit RowsInUseScope(const Mechanism& mechanism) : mechanism_(mechanism) { exchange(); }
  ~RowsInUseScope() { exchange(); }
  RowsInUseScope(const RowsInUseScope&) = delete;
  RowsInUseScope& operator=(const RowsInUseScope&) = delete;

 private:
  void exchange() {
    for (const Constraint& constraint : constraints(mechanism_)) {
      std::swap(constraint.equation->activeRows, constraint.equation->rowSelection);
    }
  }

  const Mechanism& mechanism_;
};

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

void selectIndependentRows(Mechanism& mechanism, int largestRank) {
  // Among the base rows, pivoting decides.
  filterActiveRows(mechanism, [](const ConstraintRow& row, int /*number*/) { return isBaseRow(row); });
  const int rank = std::min(rankOfActiveRows(mechanism), largestRank);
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

int collapsedSelection(Mechanism& mechanism) {
  int baseRows = 0;
  forEachRow(mechanism, Rows::Active, [&](const Constraint&, const ConstraintRow& row) { baseRows += isBaseRow(row); });
  if (baseRows == 0 || countRows(mechanism, Rows::Active) == countRows(mechanism, Rows::InUse)) return 0;

  // The chosen rows' pivots against those at the same places of a fresh choice among all the rows in use. While the
  // loop keeps its rows' roles the two stay close; greedy pivoting may even rank the fresh choice lower. Every place is
  // compared, not only the last: at the dead centre of parallel cranks the loop itself loses a rank, so the last pivot
  // of any choice vanishes alike, while the chosen rows can lose a rank more than the loop does, and with it the row
  // that holds a crank. The threshold is a half because a kinematic solve follows the drivers a whole output step on
  // the active rows alone, and its reach shrinks with their last pivot: a Bennett linkage (sides 1 and 0.61, twists 50
  // and 28 degrees) whose crank is driven 0.03 rad a step comes apart if the choice is renewed only below a tenth, and
  // holds at 0.06 rad a step with a half. Forward dynamics, with its short steps, opens that loop only below 3e-3.
  constexpr double kCollapse = 0.5;
  mechanism.methods->setVelocityConstraintMethod(mechanism);
  KinematicData& work = *mechanism.kdata;
  const int height = numberFreeVelocities(mechanism);
  double* inUse = work.normalMatrix.data();
  double* chosen = work.rowLoads.data();  // free once the Jacobian is built
  double* inUseNoise = work.rowNoise.data();
  double* chosenNoise = inUseNoise + countRows(mechanism, Rows::InUse);
  int freshRank = 0;
  {
    const RowsInUseScope scope(mechanism);
    mechanism.methods->transposeJacobianMethod(mechanism, inUse);
    // Of the columns of the base rows, the active ones go to `chosen`, and all of them to the front.
    int column = 0;
    int inUseBase = 0;
    int activeBase = 0;
    for (const Constraint& constraint : constraints(mechanism)) {
      const MotionArrays& equation = *constraint.equation;
      const auto& rowsInUse = equation.activeRows;  // exchanged by the scope
      const auto& activeRows = equation.rowSelection;
      for (const int index : rowsInUse) {
        const double* source = inUse + column++ * height;
        const ConstraintRow& row = equation.rows[index];
        if (!isBaseRow(row)) continue;
        if (std::ranges::find(activeRows, index) != activeRows.end()) {
          chosenNoise[activeBase] = rowNoise(row);
          std::copy_n(source, height, chosen + activeBase++ * height);
        }
        inUseNoise[inUseBase] = rowNoise(row);
        std::copy_n(source, height, inUse + inUseBase++ * height);
      }
    }
    freshRank = std::min(factorTransposedForRank(mechanism, height, inUseBase, inUse, inUseNoise), baseRows);
  }
  const int chosenRank = factorTransposedForRank(mechanism, height, baseRows, chosen, chosenNoise);
  // |R(place, place)|: how far the row that pivoting takes at `place` lies from the span of those it took before.
  const auto pivot = [&](const double* matrix, int rank, int place) {
    return place < rank ? std::abs(matrix[place * (height + 1)]) : 0.0;
  };
  for (int place = 0; place < freshRank; ++place) {
    if (pivot(chosen, chosenRank, place) < kCollapse * pivot(inUse, freshRank, place)) return baseRows;
  }
  return 0;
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
