/*
 * Reduces the constraint rows in use to an independent active set and puts the driver rows back on
 * top. The full selection activates every row in use, tests the joints' drivers against them,
 * picks the independent rows and adds the drivers last; each step works on the active rows that
 * the one before it left. A lighter renewal does the same without tests or warnings, and only when
 * the present choice has nearly lost rank. The remaining functions write, compare and read back a
 * selection as a flat list of integers whose layout they must share.
 */
#include "dynacore/dynacore_common/solver/assembly/redundancy.h"

#include <numerion/hq.h>
#include <algorithm>
#include <cstddef>

#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/assembly/row_selection.h"

namespace dynacore {
namespace {

EngineError overdetermined(const char* blockName) {
  return setErrorMsg(
      "Error originates in Mechanical block %s. Motion is overdetermined by redundant driver(s) applied to this joint. "
      "Remove redundant driver(s).",
      {blockName});
}

/// Fails at the first tree joint that drives a coordinate which the constraints already fix.
void checkRedundantDrivers(Mechanism& mechanism, int drivenCoordinates) {
  // Zero driven columns leave the free coordinates alone. If the driven columns raise the rank,
  // some combination of rows can be met only by the drivers, which are then not independent.
  const int freeRank = velocityJacobianRank(mechanism, 0);
  if (velocityJacobianRank(mechanism, drivenCoordinates) <= freeRank) return;

  int driven = 0;
  for (const Joint& joint : allJoints(mechanism)) {
    if (joint.pointer->drivenVelocities.empty()) continue;
    driven += joint.pointer->drivenVelocities.size();
    // Widens the driven columns joint by joint. With a free rank of 5 and two joints driving one
    // coordinate each, ranks of 5 and then 6 name the second joint. This needs the columns to
    // stand in the order of this loop.
    if (velocityJacobianRank(mechanism, driven) > freeRank) throw overdetermined(joint.blockName);
  }
  throw overdetermined("unknown block");
}

/// How many of a constraint's rows with this code are in use, but not active.
int droppedRows(const Constraint& constraint, RowCode code) {
  // Relies on the active rows being a subset of the selection: six holonomic rows in use and five
  // active give one dropped.
  const MotionArrays& equation = *constraint.equation;
  const auto hasCode = [&](int index) { return equation.rows[index].code == code; };
  return static_cast<int>(std::ranges::count_if(equation.rowSelection, hasCode) -
                          std::ranges::count_if(equation.activeRows, hasCode));
}

void reportRedundantConstraints(const Mechanism& mechanism) {
  for (const Constraint& constraint : constraints(mechanism)) {
    const int dropped = droppedRows(constraint, RowCode::Holonomic);
    if (dropped == 0) continue;
    hqPrintf(dropped == 1 ? "Warning: %d position constraint equation associated with block: %s was redundant. \n"
                          : "Warning: %d position constraint equations associated with block: %s were redundant. \n",
             dropped, constraint.blockName);
  }
  for (const Constraint& constraint : constraints(mechanism)) {
    if (droppedRows(constraint, RowCode::Nonholonomic) == 0) continue;
    hqPrintf("Warning: redundant velocity constraint equations have been detected in block: %s.\n",
             constraint.blockName);
  }
}

/// Chooses the independent rows anew, as many as before, when those chosen have nearly lost rank while the rows in use
/// keep it: in an over-constrained loop whose independent rows turn as it moves. Returns whether it did.
bool reselectCollapsedRows(Mechanism& mechanism) {
  // Zero means that there is nothing to renew; otherwise this is the number of active base rows,
  // which caps the new choice. With 5 before and a rank of 6 now, 5 are kept.
  const int baseRows = collapsedSelection(mechanism);
  if (baseRows == 0) return false;
  // Off the loop's path the rows in use gain rank, so the fresh choice keeps the number of rows.
  activateRowsInUse(mechanism);
  selectIndependentRows(mechanism, baseRows);
  // The selection has filtered the driver rows out, so they must be added again before the count.
  addDriverRows(mechanism);
  countActiveRows(mechanism);
  return true;
}

}  // namespace

void redundant(Mechanism& mechanism, DofCounts counts, RedundancyOptions options) {
  if (mechanism.nconstraints == 0) return;
  // The activation stands first so that it runs even when the driver test is skipped: it rebuilds
  // the selection that all later steps read and clears the change flags.
  if (activateRowsInUse(mechanism) > 0 && !options.noDriverError) checkRedundantDrivers(mechanism, counts.driven);

  selectIndependentRows(mechanism);
  KinematicData& work = *mechanism.kdata;
  work.haveRedundantRows = false;
  // Only holonomic rows set the flag; a dropped nonholonomic row leaves it false.
  for (const Constraint& constraint : constraints(mechanism)) {
    if (droppedRows(constraint, RowCode::Holonomic) > 0) work.haveRedundantRows = true;
  }
  if (options.printWarnings && mechanism.warningFlags->warnOnRedundantConstraints) {
    reportRedundantConstraints(mechanism);
  }

  const Constraint* redundantDriver = addDriverRows(mechanism);
  countActiveRows(mechanism);
  // Driver rows are kept even when they add no rank, and the counts already include them when this
  // throws.
  if (redundantDriver != nullptr && !options.noDriverError) throw overdetermined(redundantDriver->blockName);
}

void refreshRowSelection(Mechanism& mechanism) {
  bool changed = false;
  for (const Constraint& constraint : constraints(mechanism)) changed |= constraint.equation->rowsChanged;
  if (changed) {
    // Empty counts suffice, as only the skipped driver test reads them.
    redundant(mechanism, {}, {.noDriverError = true});
  } else if (mechanism.isMajorTimeStep) {
    reselectCollapsedRows(mechanism);
  }
}

bool renewCollapsedRows(Mechanism& mechanism) { return reselectCollapsedRows(mechanism); }

// A constraint with unchanged rows and active rows 0, 2 and 3 writes 0, 3, 0, 2, 3. The buffer
// must already have room for two entries per constraint plus its active rows, since nothing here
// enlarges it.
void recordActiveRows(const Mechanism& mechanism, Buffer<int>& rows) {
  auto next = rows.begin();
  for (const Constraint& constraint : constraints(mechanism)) {
    const auto& active = constraint.equation->activeRows;
    *next++ = static_cast<int>(constraint.equation->rowsChanged);
    *next++ = static_cast<int>(active.size());
    next = std::copy(active.begin(), active.end(), next);
  }
}

bool activeRowsAre(const Mechanism& mechanism, const Buffer<int>& rows) {
  auto next = rows.begin();
  for (const Constraint& constraint : constraints(mechanism)) {
    const auto& active = constraint.equation->activeRows;
    if (*next++ != static_cast<int>(constraint.equation->rowsChanged)) return false;
    // Comparing sizes first keeps the next comparison within this constraint's part of the list.
    // Order counts too: the same rows in another order do not match.
    if (*next++ != static_cast<int>(active.size())) return false;
    if (!std::equal(active.begin(), active.end(), next)) return false;
    next += static_cast<std::ptrdiff_t>(active.size());
  }
  return true;
}

void restoreActiveRows(Mechanism& mechanism, const Buffer<int>& rows) {
  auto next = rows.begin();
  for (const Constraint& constraint : constraints(mechanism)) {
    auto& active = constraint.equation->activeRows;
    constraint.equation->rowsChanged = *next++ != 0;
    active.clear();
    for (int count = *next++; count > 0; --count) active.push_back(*next++);
  }
  // Besides the counts, this marks the normal matrix as unfactored, so that no factors of the
  // replaced rows are used again.
  countActiveRows(mechanism);
}

}  // namespace dynacore
