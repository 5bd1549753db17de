#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mechanical/blocks/edge.h"

namespace mech {

class CJointActuator;
class CJointSensor;
class PrimitiveState;
class RuntimeParameter;
class StaticParameter;

/// The kinds of the dialog parameter that lists "Primitive" records: its settings, and its axes, which are found
/// through the settings at `staticIndex`.
const StaticParameter* primitiveStaticPrototype();
std::unique_ptr<RuntimeParameter> primitiveRuntimePrototype(int staticIndex);

/// The kind that a primitive's name stands for by its first letter (W, R, P or S), which is all that a sensor or an
/// actuator knows of it.
std::optional<PrimitiveCode> primitiveKindOfName(std::string_view name);

/// Prints an item for a diagnostic dump, one value a line.
void dumpValues(const char* label, const RuntimeData* item);

/// One elementary motion of a joint, with the blocks that are bound to it.
class Primitive {
 public:
  static const EnumStrParameter* kindTable();

  Primitive(RuntimeDataManipulator& manipulator, const CompoundStaticData& settings, const CompoundRuntimeData& values);

  const std::string& getName() const { return fName; }
  PrimitiveCode getType() const { return fType; }
  EventCode getEvent() const;
  PoweredCode getPowered() const;
  PoweredCode getIcPowered() const { return fInitialCondition != nullptr ? POWERED_DRIVEN : POWERED_FREE; }
  /// Whether the engine integrates its coordinates.
  bool hasStates() const { return getPowered() != POWERED_DRIVEN; }

  bool hasAxis() const { return fType == PRIMITIVE_REVOLUTE || fType == PRIMITIVE_PRISMATIC; }
  const RuntimeData* getAxis() const;
  /// Both replace the axis, and do nothing without one.
  void normaliseAxis(RuntimeDataManipulator& manipulator);
  void toWorldAxis(RuntimeDataManipulator& manipulator, const CEdge& edge);

  /// Each is zero unless a bound block gives it.
  const RuntimeData* getLockTolerance() const { return fLockTolerance; }
  const RuntimeData* getIcPosition() const { return fIcPosition; }
  const RuntimeData* getIcVelocity() const { return fIcVelocity; }

  void addSensor(CJointSensor& sensor) { fSensors.push_back(&sensor); }
  void setActuator(CJointActuator& actuator);
  void setIcActuator(const PrimitiveState& state);
  const std::vector<CJointSensor*>& getSensors() const { return fSensors; }
  /// Null without one.
  CJointActuator* getActuator() const { return fActuator; }
  const PrimitiveState* getInitialCondition() const { return fInitialCondition; }

  void dump() const;

 private:
  std::string fName;
  Csys fReferenceFrame;
  PrimitiveCode fType;
  const RuntimeData* fAxis;  ///< null without one
  const RuntimeData* fLockTolerance;
  const RuntimeData* fIcPosition;
  const RuntimeData* fIcVelocity;
  std::vector<CJointSensor*> fSensors;
  CJointActuator* fActuator = nullptr;
  const PrimitiveState* fInitialCondition = nullptr;
};

}  // namespace mech
