/*
 * Gives block objects their common behaviour on top of a kernel, which supplies the name, handle,
 * settings and values. The kernel is either borrowed or owned, and the other methods reach it
 * through the same pointer. Sensor queries all go through senses, which scans the output codes of
 * the attached sensors. postCompile and createStateMgrs do nothing by default, so derived classes
 * override them only when needed.
 */
#include "mechanical/blocks/mechobj.h"

#include <algorithm>

#include "mechanical/blocks/io/io.h"
#include "mechanical/blocks/mechobjfactory.h"
#include "mechanical/blocks/states/blockstatemgr.h"
#include "mechanical/core/error.h"
#include "mechanical/core/hostcalls.h"

namespace mech {

// The kernel is borrowed here and must outlive the object.
MechObj::MechObj(const MechObjKernelInterface& kernel, int index) : fKernel(&kernel), fIndex(index) {}

// fKernel is taken from fOwnedKernel after the move, so fOwnedKernel has to be declared first in
// the class.
MechObj::MechObj(std::unique_ptr<MechObjKernelInterface> kernel)
    : fOwnedKernel(std::move(kernel)), fKernel(fOwnedKernel.get()) {}

MechObj::~MechObj() = default;

void MechObj::postCompile(RuntimeDataManipulator& /*manipulator*/, const Tree& /*tree*/,
                          const ObjectTable& /*objects*/) {}

StateMgrList MechObj::createStateMgrs() const { return {}; }

bool MechObj::senses(std::initializer_list<SensorCode> codes) const {
  // One matching output on one sensor is enough, and an object without sensors gives false.
  return std::ranges::any_of(getSensors(), [codes](const CIO* sensor) {
    const std::span<const int32_t> outputs = sensor->getIOTypes();
    return std::ranges::find_first_of(outputs, codes) != outputs.end();
  });
}

bool MechObj::hasVelocitySensors() const { return senses({SENSE_VELOCITY, SENSE_ANGULAR_VELOCITY}); }

bool MechObj::hasAccelerationSensors() const { return senses({SENSE_ACCELERATION, SENSE_ANGULAR_ACCELERATION}); }

bool MechObj::hasForceSensors() const {
  // Reaction forces and moments count as forces here, but effective force does not and has its own
  // query.
  return senses({SENSE_FORCE, SENSE_COMPUTED_LOAD}) || hasConstraintForceSensors();
}

bool MechObj::hasEffectiveForceSensors() const { return senses({SENSE_EFFECTIVE_FORCE}); }

bool MechObj::hasConstraintForceSensors() const { return senses({SENSE_REACTION_FORCE, SENSE_REACTION_MOMENT}); }

const CompoundRuntimeData& MechObj::getRuntimeData() const {
  const CompoundRuntimeData* values = fKernel->getRuntimeData();
  // A kernel may have no run-time values and return null, which must not be turned into a
  // reference.
  qvAssert(values != nullptr, "runtimeData != NULL", getName());
  return *values;
}

const std::string& MechObj::getClassName() const { return getStaticData().getString(kClassNameIndex); }

std::string MechObj::getNameText() const {
  const std::size_t slash = getName().find('/');
  // Drops the first path component: "model/Arm/Joint" becomes "Arm/Joint". A name without a slash
  // is returned whole.
  return slash == std::string::npos ? getName() : getName().substr(slash + 1);
}

SidePorts MechObj::readSidePorts() const {
  const NyPtr handles = getParam(getHandle(), "PortHandles");
  const auto firstOf = [&handles](std::string_view side) {
    const std::span<const double> ports = nyGetDoubles(nyGetField(handles.get(), 0, side));
    // Only the first port of a side counts: handles 12 and 13 give 12, and a side without ports
    // gives kNoHandle. The span points into `handles`, which stays alive until the return value is
    // built.
    return ports.empty() ? kNoHandle : ports.front();
  };
  return {firstOf("LConn"), firstOf("RConn")};
}

std::vector<WBObject*> blocksOf(std::initializer_list<const MechObj*> objects) {
  std::vector<WBObject*> blocks;
  for (const MechObj* object : objects) {
    // Objects without a block are skipped, so the result can be shorter than the input or empty.
    // The pointers passed in must not be null.
    if (object->getSimObject() != nullptr) {
      blocks.push_back(object->getSimObject());
    }
  }
  return blocks;
}

}  // namespace mech
