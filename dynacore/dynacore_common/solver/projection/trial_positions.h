// Trying out configurations, and going back.
#pragma once

#include <utility>

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// While it lives, the sweeps count as minor steps, so that no constraint changes its rows for a configuration that is
/// only being tried.
class TrialScope {
 public:
  explicit TrialScope(Mechanism& mechanism)
      : mechanism_(mechanism), wasMajor_(std::exchange(mechanism.isMajorTimeStep, 0)) {}
  ~TrialScope() { mechanism_.isMajorTimeStep = wasMajor_; }
  TrialScope(const TrialScope&) = delete;
  TrialScope& operator=(const TrialScope&) = delete;

 private:
  Mechanism& mechanism_;
  uint8_t wasMajor_;
};

/// Copies every position coordinate of the tree joints, the driven ones too.
void saveJointPositions(const Mechanism& mechanism, Buffer<double>& saved);

/// Copies them back, and sweeps.
void restoreJointPositions(Mechanism& mechanism, const Buffer<double>& saved);

/// Copies them back without sweeping, for a caller that sweeps before it looks at the bodies.
void placeJointPositions(Mechanism& mechanism, const Buffer<double>& saved);

/// Saves the positions, adds `step` to the free ones, and sweeps. If that fails, it restores them first.
void stepJointPositions(Mechanism& mechanism, const double* step, Buffer<double>& saved);

}  // namespace dynacore
