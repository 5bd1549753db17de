#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include <numerion/ny.h>

#include "common/records/binding.h"

namespace mech {

class Machine;

/// The pose of one body: the engine writes it through the hooks, and the viewer reads it through a registry object.
struct AnimationData {
  std::vector<double> Pos;
  std::vector<double> Rot;
};

/// The poses of one model's bodies during one run, and the hooks through which its machines deliver them.
/// Destroying it disconnects those hooks, so the engine never writes into poses that are gone.
class MechVisAnimation {
 public:
  /// One bit of a mask for each machine.
  static constexpr int kMaxMachines = 64;

  /// `prototype` holds what the hooks of all machines have in common: their functions, slot and rotation form.
  explicit MechVisAnimation(const VisualizationHooks& prototype) : fPrototype(prototype) {}
  MechVisAnimation(const MechVisAnimation&) = delete;
  MechVisAnimation& operator=(const MechVisAnimation&) = delete;
  ~MechVisAnimation();

  /// Makes a pose for each body, given by block handle in the engine's order, and connects the machine's hooks to them.
  /// The bodies of a lone block, and of the machines beyond the limit, stay at rest.
  void addMachine(const std::shared_ptr<Machine>& machine, std::span<const double> bodies);
  bool hasMachines() const { return !fConnections.empty(); }

  /// A column of registry objects on the poses of these bodies. They keep their poses alive.
  NyPtr createRecords(std::span<const double> bodies) const;

  /// Notes that a machine has written its poses. Returns true, and begins the next frame, once all machines have.
  bool machineReady(int machineBit);

 private:
  struct Connection {
    std::weak_ptr<VisualizationHooks> hooks;  ///< expires with the machine
    std::vector<double*> positions;
    std::vector<double*> rotations;
  };

  AnimationData& poseOf(double body);

  VisualizationHooks fPrototype;
  std::map<double, std::shared_ptr<AnimationData>> fAnimationData;  ///< by block handle
  std::list<Connection> fConnections;                               ///< by machine bit
  uint64_t fFullMask = ~uint64_t{0};                                ///< the bits of no machine
  uint64_t fReadyMask = fFullMask;
};

}  // namespace mech
