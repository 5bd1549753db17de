#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "mechanical/blocks/mechobj.h"
#include "mechanical/core/units.h"

namespace mech {

/// The three blocks in which the engine runs a machine.
enum EngineBlock { KINEMATIC_BLOCK, DYNAMIC_BLOCK, EVENT_BLOCK, NUM_ENGINE_BLOCKS };

/// The name under which the host routes the signal of the block with this full path.
std::string makeIOTag(std::string_view blockPath);

/// A dialog parameter that chooses the unit of a signal.
struct UnitsSetting {
  const char* name;
  int dialogIndex;
  Quantity quantity;
};

/// A sensor or an actuator. A connection rule folds it into the block that it serves, which writes its engine records.
class CIO : public MechObj {
 public:
  void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects) override;

  /// A sensor's number of outputs; 1 for an active actuator, 0 for an idle one.
  virtual int getNumIOTypes() const = 0;
  /// A SensorCode for each output, or a body actuator's BodyActuatorCode; empty for other actuators.
  virtual std::span<const int32_t> getIOTypes() const { return {}; }
  virtual bool isActuator() const = 0;

  const std::string& getTag() const { return fTag; }
  /// The number of values that the block exchanges with each engine block.
  const std::array<int, NUM_ENGINE_BLOCKS>& getWidths() const { return fWidths; }

 protected:
  CIO(const MechObjKernelInterface& kernel, int index);

  void widen(EngineBlock block, int values) { fWidths.at(block) += values; }

  /// The factor from the chosen unit to SI.
  double factorOf(const UnitsSetting& units) const;
  /// Whether the setting at this dialog index asks for world axes.
  bool readsAbsolute(int referenceFrameIndex) const;

 private:
  std::string fTag;
  std::array<int, NUM_ENGINE_BLOCKS> fWidths{};
};

}  // namespace mech
