/*
 * Decides from an element's primitives and sensors which of its method slots to fill. The queries
 * and the mode setup go in unconditionally, the ports depend on there being a signal to carry, and
 * the remaining stiction methods come last, behind an early return. The choice is made at
 * installation, so the primitives and the sensor must be complete by then.
 */
#include "dynacore/dynacore_common/elements/primitives/primitive_methods.h"

#include <initializer_list>
#include <span>

#include "dynacore/dynacore_common/elements/primitives/ports.h"
#include "dynacore/dynacore_common/elements/primitives/stiction.h"

namespace dynacore {
namespace {

// Serves both as an installed query and as the test for installing the input reader. A driven weld
// does not count by itself, as a weld has no motion.
bool haveMotionDrivers(const PrimitiveElement& element) {
  return element.primitives.any([](const Primitive& p) { return p.isDriven() && p.kind != PRIMITIVE_WELD; });
}

bool icActuated(const PrimitiveElement& element) { return element.primitives.any(&Primitive::hasInitialCondition); }

// One match is enough. An element without a sensor senses nothing and gets no output method.
bool senses(const Sensor* sensor, std::initializer_list<int32_t> types) {
  if (sensor == nullptr) return false;
  const std::span sensed(sensor->sensorType, sensor->n);
  return std::ranges::find_first_of(sensed, types) != sensed.end();
}

}  // namespace

template <class Element>
void installPrimitiveMethods(Element& element, const MethodInstaller& install, const PrimitiveMethodNames& names) {
  const PrimitiveElement view(element);
  const Primitives& primitives = view.primitives;
  auto& methods = *element.methods;

  install(methods.unlockAxes, names.unlockAxes, onPrimitives<unlockAxes>);
  install(methods.setupInitialState, names.setupInitialState, onPrimitives<setupInitialModes>);
  install(methods.haveMotionDrivers, names.haveMotionDrivers, onPrimitives<haveMotionDrivers>);
  install(methods.icActuated, names.icActuated, onPrimitives<icActuated>);

  if (haveMotionDrivers(view)) install(methods.kinematicInputs, names.kinematicInputs, onPrimitives<readMotionInputs>);
  if (primitives.hasForceActuation() || primitives.hasStiction()) {
    install(methods.dynamicInputs, names.dynamicInputs, onPrimitives<readForceInputs>);
  }
  if (senses(primitives.sensor, {SENSE_POSITION, SENSE_VELOCITY})) {
    install(methods.kinematicOutputs, names.kinematicOutputs, onPrimitives<writeKinematicOutputs>);
  }
  if (senses(primitives.sensor,
             {SENSE_COMPUTED_LOAD, SENSE_ACCELERATION, SENSE_REACTION_FORCE, SENSE_REACTION_MOMENT})) {
    install(methods.dynamicOutputs, names.dynamicOutputs, writeDynamicOutputs<Element>);
  }

  // A Constraint gets this slot even without stiction; a Joint gets it with stiction alone.
  if (primitives.hasStiction() || std::is_same_v<Element, Constraint>) {
    install(methods.zeroCrossingFunction, names.zeroCrossingFunction, onPrimitives<writeZeroCrossings>);
  }
  if (!primitives.hasStiction()) return;
  install(methods.updateModeVector, names.updateModeVector, onPrimitives<publishModes>);
  // Both variants go into the same slot, each under its own name, so an element advances its modes
  // either as a group or one by one.
  if (primitives.linkAxes) {
    install(methods.eventInputs, names.linkedEventInputs, onPrimitives<advanceLinkedModes>);
  } else {
    install(methods.eventInputs, names.eventInputs, onPrimitives<advanceIndependentModes>);
  }
}

template void installPrimitiveMethods(Joint&, const MethodInstaller&, const PrimitiveMethodNames&);
template void installPrimitiveMethods(Constraint&, const MethodInstaller&, const PrimitiveMethodNames&);

}  // namespace dynacore
