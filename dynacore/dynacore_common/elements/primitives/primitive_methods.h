// Installs the ports, the stiction and the queries that every element made of primitives has.
#pragma once

#include "dynacore/dynacore_common/elements/primitives/primitives.h"
#include "dynacore/dynacore_common/setup/methods.h"

namespace dynacore {

/// The names under which one kind of element has these methods.
struct PrimitiveMethodNames {
  Method kinematicInputs;
  Method kinematicOutputs;
  Method dynamicInputs;
  Method dynamicOutputs;
  Method eventInputs;
  Method linkedEventInputs;
  Method zeroCrossingFunction;
  Method updateModeVector;
  Method unlockAxes;
  Method setupInitialState;
  Method haveMotionDrivers;
  Method icActuated;
};

/// Fills those of the slots that the element's actuators and sensors need. `Element` is Joint or Constraint; its method
/// record must exist and its primitives be described.
template <class Element>
void installPrimitiveMethods(Element& element, const MethodInstaller& install, const PrimitiveMethodNames& names);

}  // namespace dynacore
