#pragma once

#include <vector>

#include "mechanical/blocks/io/io.h"

namespace mech {

/// Feeds a driver with its motion. It is idle until the driver activates it, since the driver's type decides which
/// signals it takes.
class CConstraintActuator : public CIO {
 public:
  CConstraintActuator(const MechObjKernelInterface& kernel, int index) : CIO(kernel, index) {}

  MechClass getMechClass() const override { return CONSTRAINTACTUATOR; }
  void compile(RuntimeDataManipulator& manipulator) override;
  int getNumIOTypes() const override { return fActive ? 1 : 0; }
  bool isActuator() const override { return true; }

  /// Takes the signals of that type of driver from now on.
  void activate(ConstraintCode type);
  /// The factors to SI of those signals.
  std::span<const double> getScales(ConstraintCode type) const;

 private:
  std::vector<double> fUnitFactors;
  bool fActive = false;
};

}  // namespace mech
