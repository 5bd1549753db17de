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

/// In kinematics, runs `firstAttempt` to close the loops with the motion drivers at their values now (it returns
/// whether they closed), and turns the driven coordinates from the configuration of the last output to those values in
/// short steps, each starting on the tangent of the last, so that a change of the output step changes only which
/// configurations are output. A row that turns the drivers little, or one like the last that went in a single step, is
/// tried in one: the first attempt starts from that step's guess on the tangent, and is the step where it lands near
/// it. Keeps the first attempt where it stands where the way ends, and the way's end otherwise; where no way gets
/// there, the first attempt and its error.
void followDrivenMotion(Mechanism& mechanism, const std::function<bool()>& firstAttempt);

/// Takes the configuration to which the last output's has been closed again as that output's.
void recordDrivenPositions(Mechanism& mechanism);

/// Takes the assembled configuration as the last output's, for the way to the next.
void recordDrivenRow(Mechanism& mechanism);

}  // namespace dynacore
