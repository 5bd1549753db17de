#pragma once

#include <string>

class WBObject;

namespace mech {

class CompoundRuntimeData;
class CompoundStaticData;

/// The handle of an object that stands for no block of the diagram, and of a frame that is shown at no port.
inline constexpr double kNoHandle = -1.0;

/// What a block object knows of its block.
class MechObjKernelInterface {
 public:
  virtual ~MechObjKernelInterface() = default;

  virtual double getHandle() const = 0;
  /// The full path. The engine records point into this text.
  virtual const std::string& getName() const = 0;
  /// What the host highlights in an error; null without a block.
  virtual WBObject* getSimObject() const = 0;
  /// The dialog's settings, by dialog index.
  virtual const CompoundStaticData& getStaticData() const = 0;
  /// The tunable values, which belong to the machine's run-time data context; null when there are none.
  virtual const CompoundRuntimeData* getRuntimeData() const = 0;
};

}  // namespace mech
