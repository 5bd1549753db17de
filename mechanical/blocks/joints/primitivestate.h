#pragma once

#include <memory>
#include <string>
#include <vector>

#include "mechanical/blocks/mechobj.h"

namespace mech {

class RuntimeParameter;
class StaticParameter;

/// The kinds of the dialog parameter that lists "PrimitiveState" records: its settings, and its positions and
/// velocities, which are found through the settings at `staticIndex`.
const StaticParameter* primitiveStateStaticPrototype();
std::unique_ptr<RuntimeParameter> primitiveStateRuntimePrototype(int staticIndex);

/// The initial position and velocity of one primitive, in SI.
class PrimitiveState {
 public:
  /// One state for each record that is set.
  static std::vector<PrimitiveState> buildList(RuntimeDataManipulator& manipulator, const MechObj& owner,
                                               const CompoundStaticData& settings, const CompoundRuntimeData& values);

  PrimitiveState(RuntimeDataManipulator& manipulator, const MechObj& owner, const CompoundStaticData& settings,
                 const CompoundRuntimeData& values);

  const std::string& getPrimitiveName() const { return fPrimitiveName; }
  const RuntimeData* getPosition() const { return fPosition; }
  const RuntimeData* getVelocity() const { return fVelocity; }
  /// The block that gives the state.
  const MechObj& getOwner() const { return *fOwner; }

  void dump() const;

 private:
  /// The first letter of the primitive's name decides which units apply. With any but R and P the state stays zero.
  void convertUnits(RuntimeDataManipulator& manipulator, const CompoundStaticData& settings,
                    const CompoundRuntimeData& values);

  std::string fPrimitiveName;
  const RuntimeData* fPosition;
  const RuntimeData* fVelocity;
  const MechObj* fOwner;
};

}  // namespace mech
