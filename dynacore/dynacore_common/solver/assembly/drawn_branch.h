// Keeping a machine that its initial conditions or motion drivers move far on the branch on which it is drawn.
#pragma once

#include <functional>

#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// The first attempt of the assembly goes to the initial conditions and the motion drivers' starting values at once,
/// and the position solver closes the loops on whichever branch lies nearest in its coordinates. This turns the joints
/// from the drawn configuration to those held values in short steps. It keeps the first attempt's configuration when
/// it is the one so reached, or one that a path of closed configurations joins to it, and takes the one reached
/// otherwise. Fails, naming the joint, when no path reaches the held values, nor those values less whole turns.
void keepDrawnBranch(Mechanism& mechanism);

/// What turning the joints from the drawn configuration to the held values comes to.
enum class DrawnBranch {
  Closed,       ///< the loops are closed there
  Unreachable,  ///< the loops close as drawn, but no path of closed configurations takes the held values
  Open,         ///< none is turned, the loops do not close as drawn, or not within the assembly tolerances
};

/// Where the first attempt failed, turns the joints from the drawn configuration to the held values in the same way.
/// Unless the loops are closed, the joints are anywhere, and the error record of the first attempt stands.
DrawnBranch assembleOnDrawnBranch(Mechanism& mechanism);

/// The error that names the first joint that the initial conditions or the motion drivers move, where the drawn
/// branch cannot take them.
EngineError unreachableStart(Mechanism& mechanism);

/// In kinematics, turns the driven coordinates from the configuration of the last output to their values now in short
/// steps, each starting on the tangent of the last, so that a change of the output step changes only which
/// configurations are output, and closes the loops where that way ends. A row that turns the drivers little, or one
/// like the last that went in a single step, is tried in one: `firstAttempt`, which closes the loops with the drivers
/// at their values now and returns whether they closed, starts from that step's guess on the tangent, and is the step
/// where it lands near it, or the way's end where it stands there. A row that does not go on from the last output is
/// the first attempt and its error, and so is one whose way does not get there.
void followDrivenMotion(Mechanism& mechanism, const std::function<bool()>& firstAttempt);

/// Takes the configuration to which the last output's has been closed again as that output's.
void recordDrivenPositions(Mechanism& mechanism);

/// Takes the assembled configuration as the last output's, for the way to the next.
void recordDrivenRow(Mechanism& mechanism);

}  // namespace dynacore
