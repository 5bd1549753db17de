#pragma once

#include <optional>
#include <vector>

#include "mechanical/blocks/edge.h"

namespace mech {

class CEdgeSensor;

/// Gathers the outputs of the sensors on one edge into the engine's Sensor record.
class SensorRecordBuilder {
 public:
  /// The engine counts sides along the tree, so it has them exchanged on a `reversed` joint.
  SensorRecordBuilder(RuntimeDataManipulator& manipulator, const CEdge& edge, bool reversed = false)
      : fManipulator(manipulator), fEdge(edge), fReversed(reversed) {}

  /// A joint gives the index of the sensed primitive.
  void add(const CEdgeSensor& sensor, std::optional<int> primitive = {});
  Sensor* finish(RecordStore& store);

 private:
  RuntimeDataManipulator& fManipulator;
  const CEdge& fEdge;
  bool fReversed;

  std::vector<qvArrayRead*> fAxes;
  std::vector<double> fScales;
  std::vector<int32_t> fPrimitives;
  std::vector<int32_t> fCodes;
  std::vector<int32_t> fSides;
  std::vector<qvArrayRead*> fPlanarTransforms;
};

/// A work item of its own, at first the identity, that the planar engine overwrites with its change of axes.
qvArrayRead* newPlanarTransform(RuntimeDataManipulator& manipulator);

}  // namespace mech
