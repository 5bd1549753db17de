#pragma once

#include "mechanical/blocks/states/blockstatemgr.h"

namespace mech {

/// The one state of a point curve: the prediction of where on the curve the point is.
class PointCurveStateMgr : public BlockStateMgr {
 public:
  explicit PointCurveStateMgr(std::string blockName);

  int getNumStates(StateType type) const override { return type == UTILITY_STATE ? 1 : 0; }
  std::string getStateName(StateType type) const override;
  std::string_view getStateUnits(StateType type) const override;

 private:
  const XOClass& registryClass() const override;
  void checkType(StateType type, std::string_view operation) const override;
};

}  // namespace mech
