/*
 * Links machines to the poses that the viewer shows. addMachine points a mechanism's hooks at pose
 * buffers kept here for each body, and createRecords wraps those same shared poses as registry
 * objects, so a record shows later changes without being made again. machineReady gathers one bit
 * from each machine and reports when none is still awaited. The destructor clears the hooks, whose
 * pointers would otherwise outlive the lists they refer to.
 */
#include "mechanical/viewer/mechvisanimation.h"

#include <numerion/xo.h>

#include "mechanical/compiler/machine.h"
#include "mechanical/registry/mechapplication.h"
#include "mechanical/registry/realmatrixdatatype.h"

namespace mech {
namespace {

/// How the poses of one RotationFormCode are shown to the viewer.
struct AnimationKind {
  const XOClass& recordClass;
  // Its length also sets the size of a pose's Rot buffer: 4 values for vector and angle, 9 for a
  // matrix.
  std::vector<double> noRotation;
};

/// What a registry object of an animation record holds: one body's pose, or none when a script has made it.
struct AnimationRecord {
  std::shared_ptr<const AnimationData> pose;
};

const AnimationData& poseOf(const AnimationRecord& record) {
  qvAssert(record.pose != nullptr, "ptr != NULL");
  return *record.pose;
}

const XOClass& declareRecordClass(const char* name, const XODataType& rotationType) {
  XOClass& recordClass = getMechApplication().addUnlistedClass(name);
  recordClass.setConstructor(
      [&recordClass] { return XOInterface::create(recordClass, std::make_shared<AnimationRecord>()); });
  XOBinder<AnimationRecord>(recordClass)
      .property("Pos", RealMatrixDataType::position3(),
                [](const AnimationRecord& record) { return poseOf(record).Pos; })
      .property("Rot", rotationType, [](const AnimationRecord& record) { return poseOf(record).Rot; });
  return recordClass;
}

// The first call declares both record classes, whichever form it asks for; later calls only choose
// between them.
const AnimationKind& animationKind(int32_t rotationForm) {
  static const AnimationKind kVectorAngle{
      declareRecordClass("VectorAngleAnimationRec", RealMatrixDataType::vectorAngle()), {0, 0, 1, 0}};
  static const AnimationKind kMatrix{declareRecordClass("Transform3AnimationRec", RealMatrixDataType::transform3()),
                                     {1, 0, 0, 0, 1, 0, 0, 0, 1}};
  return rotationForm == ROTATION_FORM_MATRIX ? kMatrix : kVectorAngle;
}

}  // namespace

MechVisAnimation::~MechVisAnimation() {
  for (const Connection& connection : fConnections) {
    // The lock fails once the machine is gone, and then there are no hooks left to clear.
    if (const auto hooks = connection.hooks.lock()) {
      *hooks = {};
    }
  }
}

AnimationData& MechVisAnimation::poseOf(double body) {
  std::shared_ptr<AnimationData>& pose = fAnimationData[body];
  if (!pose) {
    pose = std::make_shared<AnimationData>(AnimationData{{0, 0, 0}, animationKind(fPrototype.rotationForm).noRotation});
  }
  return *pose;
}

void MechVisAnimation::addMachine(const std::shared_ptr<Machine>& machine, std::span<const double> bodies) {
  Connection targets;
  for (const double body : bodies) {
    // Poses are made before the early return below, so createRecords finds these bodies, at rest,
    // even if the machine is not connected.
    AnimationData& pose = poseOf(body);
    targets.positions.push_back(pose.Pos.data());
    targets.rotations.push_back(pose.Rot.data());
  }
  const Mechanism* mechanism = machine->getMechanism();
  const auto machineBit = static_cast<int32_t>(fConnections.size());
  if (!mechanism || bodies.empty() || machineBit == kMaxMachines) {
    return;
  }

  VisualizationHooks& hooks = *mechanism->visualizationHooks;
  Connection& connection = fConnections.emplace_back(std::move(targets));
  // This shared_ptr points at the hooks but shares ownership of the machine, so the weak reference
  // expires together with the machine.
  connection.hooks = std::shared_ptr<VisualizationHooks>(machine, &hooks);
  hooks = fPrototype;
  hooks.machineBit = machineBit;
  // The hooks keep the addresses of these buffers, so the two lists must not grow from here on.
  hooks.positions = connection.positions.data();
  hooks.rotations = connection.rotations.data();

  // A cleared bit marks a machine that is awaited. Restarting the round discards reports already
  // gathered.
  fFullMask &= ~(uint64_t{1} << machineBit);
  fReadyMask = fFullMask;
}

NyPtr MechVisAnimation::createRecords(std::span<const double> bodies) const {
  XOVector records;
  for (const double body : bodies) {
    const auto pose = fAnimationData.find(body);
    // The comparison of keys also rejects NaN, which equals nothing.
    qvAssert(pose != fAnimationData.end() && pose->first == body, "iter != aMap.end()");
    records.push_back(XOInterface::create(animationKind(fPrototype.rotationForm).recordClass,
                                          std::make_shared<AnimationRecord>(AnimationRecord{pose->second})));
  }
  return nyCreateObjectVector(std::move(records));
}

bool MechVisAnimation::machineReady(int machineBit) {
  // With machines 0 and 1 the mask's low bits start as 00; bit 0 gives 01 and false, bit 1 gives
  // 11 and true. A repeated report changes nothing.
  fReadyMask |= uint64_t{1} << machineBit;
  if (~fReadyMask != 0) {
    return false;
  }
  fReadyMask = fFullMask;
  return true;
}

}  // namespace mech
