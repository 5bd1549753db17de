#pragma once

#include <optional>
#include <span>
#include <vector>

#include "mechanical/blocks/io/io.h"

namespace mech {

/// An output that a sensor's dialog offers, with its switch.
struct SensorOutput {
  const char* name;
  int dialogIndex;
  SensorCode code;
  EngineBlock block;  ///< the one that computes it
  int width;
  std::optional<UnitsSetting> units;
};

/// A sensor: the outputs that are switched on, in signal order.
class CSensor : public CIO {
 public:
  int getNumIOTypes() const override { return static_cast<int>(fOutputCodes.size()); }
  std::span<const int32_t> getIOTypes() const override { return fOutputCodes; }
  bool isActuator() const override { return false; }

  /// For each output, the factor from SI to the user's unit.
  std::span<const double> getOutputScales() const { return fOutputScales; }
  /// Whether vectors are given in world axes, rather than in those of a working frame.
  bool isAbsolute() const { return fAbsolute; }

 protected:
  CSensor(const MechObjKernelInterface& kernel, int index) : CIO(kernel, index) {}

  void readReferenceFrame(int dialogIndex) { fAbsolute = readsAbsolute(dialogIndex); }
  /// Appends those that are switched on.
  void readOutputs(std::span<const SensorOutput> offered);

 private:
  std::vector<int32_t> fOutputCodes;
  std::vector<double> fOutputScales;
  bool fAbsolute = false;
};

/// A sensor on a joint or a constraint, which measures the reaction on one of its two sides.
class CEdgeSensor : public CSensor {
 public:
  SensedSideCode getSensedSide() const { return fSensedSide; }

 protected:
  using CSensor::CSensor;

  void readSensedSide(int dialogIndex);

 private:
  SensedSideCode fSensedSide = SIDE_BASE;
};

}  // namespace mech
