/*
 * Settles whether a mechanism runs in the plane or in space, and stores the outcome in the
 * mechanism itself for the set-up steps that follow. The planarity test runs only where 2D is
 * allowed, and its result leads to the plane, to space or to an error.
 */
#include "dynacore/dynacore_common/setup/dimensionality.h"

#include <numerion/hq.h>

#include "dynacore/dynacore2d/planarity.h"
#include "dynacore/dynacore2d/plane_projection.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/memory.h"

namespace dynacore {
namespace {

void echoDimension(const Mechanism& mechanism) {
  if (!mechanism.echoSimulationDimension) return;
  hqPrintf("Simulation running in %i dimensions.\n", (mechanism.allowedSimulationDimensions & DIMENSION_2D) ? 2 : 3);
}

// Expects 2D to be allowed. With both dimensions allowed, a machine that has a planar rotation
// ends with DIMENSION_2D alone and any other with DIMENSION_3D alone; with only 2D allowed, the
// latter throws.
void choosePlaneOrSpace(Mechanism& mechanism) {
  const Planarity planarity = testPlanarMechanism(mechanism);
  if (planarity.rotation) {
    createRecord(mechanism.coordTransform).rotation = *planarity.rotation;
    mechanism.allowedSimulationDimensions = DIMENSION_2D;
  } else if (mechanism.allowedSimulationDimensions & DIMENSION_3D) {
    mechanism.allowedSimulationDimensions = DIMENSION_3D;
  } else if (planarity.spatialBlock != nullptr) {
    throw setErrorMsg(
        "Error originates in Mechanical block %s. This block is configured for 3D simulation, but 3D simulation is "
        "disabled. Either enable 3D simulation mode, replace this block with one that can run in 2D mode, or "
        "reconfigure this block for 2D simulation, if possible.",
        {planarity.spatialBlock});
  } else {
    // The throw skips the echo at the end of determineSimulationDimensionality, so the dimension
    // is printed here.
    echoDimension(mechanism);
    throw setErrorMsg(
        "This model is a 3D model, but 3D simulation is disabled. Enable 3D simulation before running the model or "
        "generating code.");
  }
}

}  // namespace

void determineSimulationDimensionality(Mechanism& mechanism) {
  // With 3D alone there is nothing to choose, so the planarity test is skipped and the flags stay
  // as they are.
  if (mechanism.allowedSimulationDimensions & DIMENSION_2D) {
    choosePlaneOrSpace(mechanism);
  } else if (!(mechanism.allowedSimulationDimensions & DIMENSION_3D)) {
    engineAssert("ENGINE_DIMENSION_ALLOW_3D(allowedSimulationDimensions)", "Neither 2D nor 3D simulations are enabled");
  }
  echoDimension(mechanism);
}

}  // namespace dynacore
