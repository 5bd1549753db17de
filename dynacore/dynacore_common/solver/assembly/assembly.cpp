#include "dynacore/dynacore_common/solver/assembly/assembly.h"

#include <numerion/hq.h>
#include <string_view>

#include "common/records/engine_exports.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/assembly/continuation.h"
#include "dynacore/dynacore_common/solver/assembly/drawn_branch.h"
#include "dynacore/dynacore_common/solver/assembly/perturbation.h"
#include "dynacore/dynacore_common/solver/assembly/redundancy.h"
#include "dynacore/dynacore_common/solver/assembly/start_velocities.h"
#include "dynacore/dynacore_common/solver/projection/trial_positions.h"

#define CONSTRAINT_VIOLATED                                                                                       \
  "Error originates in Mechanical block %s. A constraint has been violated. Check constraint solver type and "    \
  "tolerances in Machine Environment and Wirebench solver and tolerances in Configuration Parameters. Check for " \
  "kinematic singularities."

namespace dynacore {
namespace {

EngineError violation(const Constraint& constraint, const KinematicData& work) {
  if (work.initialActiveRows == work.perturbedActiveRows) {
    return setErrorMsg(CONSTRAINT_VIOLATED, {constraint.blockName});
  }
  return setErrorMsg(CONSTRAINT_VIOLATED
                     "\n\nThe constraints on the initial configuration of this mechanism are singular. There were %i "
                     "active constraints in the initial configuration, but machine initialization indicates that "
                     "perturbing the initial configuration changes these to %i active constraints.",
                     {constraint.blockName}, {work.initialActiveRows, work.perturbedActiveRows});
}

/// Whether the error that stands is the assembly check's, as `violation` gives it.
bool violationStands() {
  constexpr std::string_view kViolated = CONSTRAINT_VIOLATED;
  return std::string_view(getErrorMsg()->text).starts_with(kViolated);
}

/// Where the loops would not close with the held values and no path of closed configurations reaches them from the
/// drawn one either, the joint that they turn is to blame, not the one that the loops open at. An error that the held
/// values themselves raise stands.
[[noreturn]] void blameTheHeldJoint(Mechanism& mechanism, DrawnBranch reach) {
  if (reach == DrawnBranch::Unreachable && violationStands()) throw unreachableStart(mechanism);
  throw;  // the one being handled
}

void toggleIcEquations(Mechanism& mechanism, bool on) {
  for (Constraint& constraint : constraints(mechanism)) constraint.methods->toggleIcEquations(constraint, on);
}

/// Sorts the coordinates and chooses the rows at the configuration that the machine starts from.
DofCounts prepareRows(Mechanism& mechanism) {
  const MechanismMethodTable& methods = *mechanism.methods;
  const DofCounts counts = methods.setupMotionArraysMethod(mechanism);
  methods.positionSweepMethod(mechanism);
  methods.redundantMethod(mechanism, counts, {});
  return counts;
}

/// Closes the loops for the first time. At a singular start the rows chosen there may be too few, so a second attempt
/// uses those of a configuration close by. Where those are the rows in use, it would go as the first did: the loops
/// are left where that ended.
void assembleFromStart(Mechanism& mechanism, DofCounts counts) {
  const MechanismMethodTable& methods = *mechanism.methods;
  KinematicData& work = *mechanism.kdata;
  Buffer<double>& start = work.startPositions;
  saveJointPositions(mechanism, start);
  recordActiveRows(mechanism, work.firstAttemptRows);
  const bool haveRedundantRows = work.haveRedundantRows;
  if (assembleByContinuation(mechanism, Precision::Machine)) return;

  saveJointPositions(mechanism, work.firstAttemptPositions);
  restoreJointPositions(mechanism, start);
  perturbFreePositions(mechanism, start);
  methods.redundantMethod(mechanism, counts, {.noDriverError = true});
  if (work.haveRedundantRows == haveRedundantRows && activeRowsAre(mechanism, work.firstAttemptRows)) {
    restoreJointPositions(mechanism, work.firstAttemptPositions);
    methods.assemblyCheckMethod(mechanism);
    return;
  }
  restoreJointPositions(mechanism, start);
  if (!assembleByContinuation(mechanism, Precision::Machine)) methods.assemblyCheckMethod(mechanism);
}

/// Closes the loops from the start on the branch on which the machine is drawn.
void assembleFromStartOnDrawnBranch(Mechanism& mechanism, DofCounts counts) {
  try {
    assembleFromStart(mechanism, counts);
  } catch (const EngineError&) {
    // Taken to far initial conditions at once, the loops may fail to close where turning the joints to them does not.
    const DrawnBranch reach = assembleOnDrawnBranch(mechanism);
    if (reach != DrawnBranch::Closed) blameTheHeldJoint(mechanism, reach);
    clearErrorMsg();
    return;
  }
  keepDrawnBranch(mechanism);
}

/// Held far from where it is drawn, an over-constrained loop may close where the rows chosen at the start have nearly
/// lost their rank: they close it only roughly, and the rows in use look independent there, so that a held coordinate
/// would seem redundant. The rows are then chosen anew, and close it exactly. Returns whether they were.
bool closeOnRowsThatKeepTheirRank(Mechanism& mechanism) {
  if (!renewCollapsedRows(mechanism)) return false;
  if (!assembleByContinuation(mechanism, Precision::Machine)) mechanism.methods->assemblyCheckMethod(mechanism);
  return true;
}

/// Chooses the rows at the configuration that the machine starts from, and returns whether its drivers passed the rank
/// test there. Drivers that failed it are let through, to be judged again once the loops are closed.
bool chooseStartRows(Mechanism& mechanism, DofCounts counts) {
  const MechanismMethodTable& methods = *mechanism.methods;
  try {
    methods.redundantMethod(mechanism, counts, {});
    return true;
  } catch (const EngineError&) {
    clearErrorMsg();
  }
  // Only a redundant driver is let through: any other fault comes back here.
  methods.redundantMethod(mechanism, counts, {.noDriverError = true});
  return false;
}

/// Closes the loops of a machine whose drivers seemed redundant where it started, and judges them where it ends up. An
/// open loop can tie a driven coordinate to the free ones where the closed loop does not: two links on one pin, welded
/// at their tips and cut at the weld, whose first pin starts turned. Loops that will not close leave the drivers
/// blamed.
void assembleWithDoubtfulDrivers(Mechanism& mechanism, DofCounts counts) {
  const MechanismMethodTable& methods = *mechanism.methods;
  // Rows chosen that far from closure may lose their rank on the way and close the loop only to the square root of
  // rounding, too coarse for the rank test: started a right angle apart, the welded links close on a position row
  // that is flat where they meet. Rows chosen here close it exactly.
  const auto closeOnRowsChosenHere = [&] {
    methods.redundantMethod(mechanism, counts, {.noDriverError = true});
    if (!assembleByContinuation(mechanism, Precision::Machine)) methods.assemblyCheckMethod(mechanism);
  };
  try {
    assembleFromStart(mechanism, counts);
    closeOnRowsChosenHere();
  } catch (const EngineError&) {
    // A cut joint held a quarter turn from where it is drawn has a row that is flat there, and so seems redundant.
    const DrawnBranch reach = assembleOnDrawnBranch(mechanism);
    if (reach != DrawnBranch::Closed) {
      restoreJointPositions(mechanism, mechanism.kdata->startPositions);
      methods.redundantMethod(mechanism, counts, {});
      blameTheHeldJoint(mechanism, reach);
    }
    clearErrorMsg();
    closeOnRowsChosenHere();
  }
  methods.redundantMethod(mechanism, counts, {});
}

/// Tests whether the rows that were dropped are redundant only at this very configuration, and warns if so.
void testRowCountStability(Mechanism& mechanism, DofCounts counts) {
  const MechanismMethodTable& methods = *mechanism.methods;
  KinematicData& work = *mechanism.kdata;
  work.initialActiveRows = work.perturbedActiveRows = work.numActiveRows;
  try {
    perturbConfiguration(mechanism, work.startPositions);
    methods.redundantMethod(mechanism, counts, {.noDriverError = true});
    work.perturbedActiveRows = work.numActiveRows;
  } catch (const EngineError&) {
    clearErrorMsg();  // a configuration that the machine is not in cannot make it fail
  }

  if (work.initialActiveRows != work.perturbedActiveRows && mechanism.warningFlags->warnOnUnstableNumberOfConstraints) {
    hqPrintf(
        "Warning: The initial configuration has %i active constraint%s, but a perturbation of the initial "
        "configuration "
        "has %i constraints. \n",
        work.initialActiveRows, work.initialActiveRows == 1 ? "" : "s", work.perturbedActiveRows);
  }
  restoreJointPositions(mechanism, work.startPositions);
  methods.redundantMethod(mechanism, counts, {});
}

/// Runs `assemble` on trial configurations, and then lets the constraints act on the one that it ends in.
template <class Assemble>
void settlePositions(Mechanism& mechanism, Assemble assemble) {
  if (mechanism.kdata == nullptr) return;
  mechanism.methods->isIllegalKinematicMechanismMethod(mechanism);
  {
    const TrialScope trial(mechanism);
    assemble();
  }
  mechanism.methods->positionSweepMethod(mechanism);
  refreshRowSelection(mechanism);
}

void settleVelocities(Mechanism& mechanism) {
  if (mechanism.nconstraints > 0) {
    mechanism.methods->projectVelocityMethod(mechanism, false);
  } else {
    mechanism.methods->velocitySweepMethod(mechanism);
  }
}

void assembleInitially(Mechanism& mechanism) {
  const MechanismMethodTable& methods = *mechanism.methods;

  // Assemble with the initial conditions as drivers.
  toggleIcEquations(mechanism, true);
  const DofCounts counts = methods.setupMotionArraysMethod(mechanism);
  methods.positionSweepMethod(mechanism);
  const bool driversIndependent = chooseStartRows(mechanism, counts);
  settlePositions(mechanism, [&] {
    if (driversIndependent) {
      assembleFromStartOnDrawnBranch(mechanism, counts);
    } else {
      assembleWithDoubtfulDrivers(mechanism, counts);
      keepDrawnBranch(mechanism);
    }
    closeOnRowsThatKeepTheirRank(mechanism);
    if (mechanism.kdata->haveRedundantRows) testRowCountStability(mechanism, counts);
    if (mechanism.data->mode == ANALYSIS_KINEMATICS) recordDrivenRow(mechanism);
  });
  settleVelocities(mechanism);
  checkStartingVelocities(mechanism);

  // Let them go.
  toggleIcEquations(mechanism, false);
  if (mechanism.data->haveEvents) {
    methods.initialConsistencyMethod(mechanism);
  } else {
    methods.redundantMethod(mechanism, methods.correctMotionArraysMethod(mechanism), {.printWarnings = true});
  }
}

void reassemble(Mechanism& mechanism) {
  // Kinematics has no projection step that would notice a loop coming apart. Its step tolerance grows with the angles,
  // so after many turns it can be coarser than the assembly tolerances: only a precise solve proves a violation.
  const bool kinematics = mechanism.data->mode == ANALYSIS_KINEMATICS;
  const bool mustClose = kinematics && mechanism.isMajorTimeStep;
  // Returns whether the loops closed.
  const auto closeAgain = [&] {
    mechanism.methods->positionSweepMethod(mechanism);
    if (assembleByContinuation(mechanism, Precision::Tolerances)) return true;
    if (!mustClose) return false;
    if (!assembleByContinuation(mechanism, Precision::Machine)) mechanism.methods->assemblyCheckMethod(mechanism);
    return true;
  };
  settlePositions(mechanism, [&] {
    if (!kinematics) {
      closeAgain();
      return;
    }
    followDrivenMotion(mechanism, closeAgain);
    // A row of an over-constrained loop that the rows in use leave out opens where those rows lose their rank, as
    // beside a Bennett linkage's dead point: there the rows are chosen again and the loop closed on them.
    if (mustClose && closeOnRowsThatKeepTheirRank(mechanism)) recordDrivenPositions(mechanism);
  });
  settleVelocities(mechanism);
}

/// The trimmer itself removes the residuals, and initial conditions play no part.
void prepareTrimming(Mechanism& mechanism) {
  prepareRows(mechanism);
  mechanism.methods->velocitySweepMethod(mechanism);
  mechanism.methods->correctMotionArraysMethod(mechanism);
}

}  // namespace

void assemblyAnalysis(Mechanism& mechanism, bool initial) {
  if (mechanism.data->mode == ANALYSIS_TRIMMING) {
    prepareTrimming(mechanism);
  } else if (initial) {
    assembleInitially(mechanism);
  } else {
    reassemble(mechanism);
  }
}

void assemblyCheck(Mechanism& mechanism) {
  for (Constraint& constraint : constraints(mechanism)) {
    if (constraint.methods->testEquations(constraint)) throw violation(constraint, *mechanism.kdata);
  }
}

}  // namespace dynacore
