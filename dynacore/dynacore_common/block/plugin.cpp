// The one function through which the host reaches the engine blocks.
#include <numerion/kub.h>

#include "dynacore/dynacore_common/block/callbacks.h"

KUB_EXPORT const BlockCallbacks* blkGetCallbacks() {
  using namespace dynacore;
  // The table is static, so the pointer returned below stays valid after the call and every call
  // gives the same one. Designated initializers have to follow the order in which BlockCallbacks
  // declares its members, so a new callback goes in at its declared place.
  static constexpr BlockCallbacks kCallbacks{
      .blkInitializeSizes = blkInitializeSizes,
      .blkInitializeSampleTimes = blkInitializeSampleTimes,
      .blkSetWorkWidths = blkSetWorkWidths,
      .blkStart = blkStart,
      .blkInitializeConditions = blkInitializeConditions,
      .blkOutputs = blkOutputs,
      .blkUpdate = blkUpdate,
      .blkDerivatives = blkDerivatives,
      .blkProjection = blkProjection,
      .blkZeroCrossings = blkZeroCrossings,
      .blkJacobian = blkJacobian,
      .blkSimStatusChange = blkSimStatusChange,
      .blkCGW = blkCGW,
      .blkTerminate = blkTerminate,
  };
  return &kCallbacks;
}
