#include "dynacore/dynacore_common/solver/assembly/continuation.h"

#include <algorithm>

#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/projection/trial_positions.h"

namespace dynacore {
namespace {

constexpr int kMaxRounds = 100;
constexpr double kShortestStep = 1.0 / 64;
constexpr double kOvershoot = 1e-14;  ///< makes sure that the last step reaches 1

/// Solves for the configuration in which this share of the initial residual is gone.
bool solveAssemblyPositions(Mechanism& mechanism, double share, Precision precision) {
  mechanism.kdata->continuationFactor = share;
  return mechanism.methods->nonlinearSolverMethod(mechanism, precision);
}

/// Returns whether it got to the end; if not, the joints are as far as it got.
bool followResidual(Mechanism& mechanism, Precision precision) {
  Buffer<double>& reachedPositions = mechanism.kdata->reachedPositions;
  saveJointPositions(mechanism, reachedPositions);
  double reached = 0;
  double step = 1;
  int successes = 0;
  for (int round = 0; round < kMaxRounds; ++round) {
    const double target = std::min(reached + step, 1.0);
    if (solveAssemblyPositions(mechanism, target, precision)) {
      if (target == 1) return true;
      reached = target;
      saveJointPositions(mechanism, reachedPositions);
      if (++successes % 2 == 0) step *= 2;
    } else {
      restoreJointPositions(mechanism, reachedPositions);
      if (step <= kShortestStep) break;
      step /= 2;
    }
    if (step >= 1 - reached) step = 1 - reached + kOvershoot;
  }
  return false;
}

bool passesAssemblyCheck(Mechanism& mechanism) {
  try {
    mechanism.methods->assemblyCheckMethod(mechanism);
    return true;
  } catch (const EngineError&) {
    clearErrorMsg();
    return false;
  }
}

}  // namespace

bool assembleByContinuation(Mechanism& mechanism, Precision precision) {
  KinematicData& work = *mechanism.kdata;
  work.continuationFactor = 1;
  mechanism.methods->positionErrorMethod(mechanism, work.rowResidualCopy.data(), true);

  // Where the path ends early, one last solve takes the rest as well as it can.
  if (!followResidual(mechanism, precision)) solveAssemblyPositions(mechanism, 1, precision);
  return passesAssemblyCheck(mechanism);
}

}  // namespace dynacore
