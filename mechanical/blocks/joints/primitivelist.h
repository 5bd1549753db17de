#pragma once

#include <string_view>
#include <vector>

#include "mechanical/blocks/joints/primitive.h"

namespace mech {

/// The primitives of one joint, from base to follower until the list is reversed.
class PrimitiveList {
 public:
  /// Reads the records and normalises their axes. The errors of all axes are thrown together.
  static PrimitiveList build(RuntimeDataManipulator& manipulator, const CompoundStaticData& settings,
                             const CompoundRuntimeData& values);

  int getNumPrimitives() const { return static_cast<int>(fPrimitives.size()); }
  const std::vector<Primitive>& getPrimitives() const { return fPrimitives; }
  int countByKind(PrimitiveCode kind) const;
  int countByMode(PoweredCode mode) const;
  /// Whether the list holds exactly these kinds, in this order.
  bool consistsOf(std::initializer_list<PrimitiveCode> kinds) const;
  /// The first primitive of that name; null when there is none.
  Primitive* find(std::string_view name);
  void reverse();

  bool hasEvents() const;
  int getNumZcFunctions() const;
  int getNumModes() const;

  /// For the engine: one entry for each primitive.
  NameArrayRead* kinds(RecordStore& store) const;
  IndexArrayRead* eventCodes(RecordStore& store) const;
  IndexArrayRead* poweredCodes(RecordStore& store) const;
  IndexArrayRead* icPoweredCodes(RecordStore& store) const;
  qvArrayRead* lockTolerances(RuntimeDataManipulator& manipulator) const;
  qvArrayRead* icPositions(RuntimeDataManipulator& manipulator) const;
  qvArrayRead* icVelocities(RuntimeDataManipulator& manipulator) const;

  /// Turns the axes into world axes, so it is called once, and returns those of the primitives that have one.
  std::vector<const RuntimeData*> axes(RuntimeDataManipulator& manipulator, const CEdge& edge);

  void dump() const;

 private:
  std::vector<Primitive> fPrimitives;
};

}  // namespace mech
