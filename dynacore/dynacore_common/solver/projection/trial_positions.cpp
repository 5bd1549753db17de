/*
 * Packs the moving joints' positions end to end into a flat buffer and unpacks them by walking the
 * same joints in the same order. The buffer carries no layout of its own, so it fits only the
 * mechanism that filled it. A step saves into it before touching any position.
 */
#include "dynacore/dynacore_common/solver/projection/trial_positions.h"

#include <algorithm>

#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {

void saveJointPositions(const Mechanism& mechanism, Buffer<double>& saved) {
  double* next = saved.data();
  for (const Joint& joint : movingJoints(mechanism)) {
    next = std::copy_n(joint.data->positions.begin(), joint.info->positionCount, next);
  }
}

void restoreJointPositions(Mechanism& mechanism, const Buffer<double>& saved) {
  placeJointPositions(mechanism, saved);
  mechanism.methods->positionSweepMethod(mechanism);
}

void placeJointPositions(Mechanism& mechanism, const Buffer<double>& saved) {
  const double* next = saved.data();
  for (const Joint& joint : movingJoints(mechanism)) {
    std::copy_n(next, joint.info->positionCount, joint.data->positions.begin());
    next += joint.info->positionCount;
  }
}

void stepJointPositions(Mechanism& mechanism, const double* step, Buffer<double>& saved) {
  saveJointPositions(mechanism, saved);
  addToFreePositions(mechanism, 1, step);
  try {
    mechanism.methods->positionSweepMethod(mechanism);
  } catch (const EngineError&) {
    // The failed sweep may have stopped partway, so the bodies are swept again at the saved
    // positions before the error goes on.
    restoreJointPositions(mechanism, saved);
    throw;
  }
}

}  // namespace dynacore
