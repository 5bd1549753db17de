// Builds the engine's state inside a compiled mechanism, and takes it down.
#include "common/records/engine_exports.h"
#include "dynacore/dynacore2d/plane_projection.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/setup/dimensionality.h"
#include "dynacore/dynacore_common/setup/mechanism_methods.h"
#include "dynacore/dynacore_common/setup/methods.h"
#include "dynacore/dynacore_common/solver/linearization/linearization.h"

namespace dynacore {
namespace {

// The order matters: the dimension must be settled before createMechanismMethods picks the 2D or
// the 3D instances, and the creators below are reached through the slots it fills.
void buildEngineState(Mechanism& mechanism) {
  allocatingFor(nullptr, [&] {
    // Comes before the creators because createEngineJoint copies this pointer into each joint.
    mechanism.table = static_cast<uint16_t*>(engineMalloc(kMethodIdentifierCount * sizeof(uint16_t)));
    determineSimulationDimensionality(mechanism);
    createMechanismMethods(mechanism);
    if (isPlanar(mechanism)) projectIntoPlane(mechanism);

    // Each creator reads what those before it have built.
    const MechanismMethodTable& methods = *mechanism.methods;
    methods.createEngineJointMethod(mechanism);
    methods.createEngineBodyMethod(mechanism);
    methods.createEngineConstraintMethod(mechanism);
    methods.createKinematicDataMethod(mechanism);
  });
}

void freeEngineState(Mechanism& mechanism) {
  freeLinearizationData(mechanism);
  // The method table is null when the build failed before creating it; then only the records
  // outside it are released. Slots that were left empty do nothing.
  if (const MechanismMethodTable* methods = mechanism.methods) {
    // Bodies go before joints, whose destroyer frees the block that holds the body records too.
    // The method table goes last, since it holds both these slots and the pointer to that block.
    methods->destroyEngineBodyMethod(mechanism);
    methods->destroyEngineJointMethod(mechanism);
    methods->destroyEngineConstraintMethod(mechanism);
    methods->destroyKinematicDataMethod(mechanism);
    methods->destroyMechanismMethodsMethod(mechanism);
  }
  engineFree(std::exchange(mechanism.table, nullptr));
  destroyRecord(mechanism.coordTransform);
}

}  // namespace
}  // namespace dynacore

uint8_t createEngineMechanism(Mechanism* mechanism) {
  // An engine that already exists counts as success: false means no failure.
  if (mechanism->engineData) return false;
  // Set before the build; if that fails, destroyEngineMechanism clears it again, so a later call
  // can start afresh.
  mechanism->engineData = true;
  mechanism->destroyEngine = destroyEngineMechanism;
  // Clears an error left pending by an earlier run.
  if (mechanism->engineError != nullptr) mechanism->engineError->pending = false;

  dynacore::installAllocator(mechanism->allocator);
  const bool failed = dynacore::fails([&] { dynacore::buildEngineState(*mechanism); });
  if (failed) destroyEngineMechanism(mechanism);
  return failed;
}

void destroyEngineMechanism(Mechanism* mechanism) {
  if (mechanism == nullptr) return;
  dynacore::installAllocator(mechanism->allocator);
  dynacore::freeEngineState(*mechanism);
  mechanism->engineData = false;
  mechanism->state = nullptr;
}
