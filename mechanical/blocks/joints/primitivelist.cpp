/*
 * Keeps a joint's primitives in order and turns them into the parallel arrays that the engine
 * reads. build creates the list and checks the axes, other blocks are then bound to the primitives
 * through find, and the array methods collect one property from each primitive through a shared
 * getter helper. Arrays describe the order and bindings of the moment they are built, so binding
 * and reverse have to come before them.
 */
#include "mechanical/blocks/joints/primitivelist.h"

#include <numerion/hq.h>

#include <algorithm>
#include <functional>

#include "mechanical/blocks/io/jointactuator.h"
#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"

namespace mech {
namespace {

// The getter is a pointer to a member function of Primitive, which std::invoke calls on each
// element. The result has the same length and order as the list.
template <class Value, class Getter>
std::vector<Value> collect(const std::vector<Primitive>& primitives, Getter getter) {
  std::vector<Value> values;
  values.reserve(primitives.size());
  for (const Primitive& primitive : primitives) {
    values.push_back(std::invoke(getter, primitive));
  }
  return values;
}

template <class Record, class Getter>
Record* codeArray(RecordStore& store, const std::vector<Primitive>& primitives, Getter getter) {
  // The record pairs the count with an array from the same store: for P1, P2 and R1 the count is 3
  // and the array holds three codes.
  return store.make(Record{static_cast<int32_t>(primitives.size()), store.array(collect<int32_t>(primitives, getter))});
}

template <class Getter>
qvArrayRead* valueArray(RuntimeDataManipulator& manipulator, const std::vector<Primitive>& primitives, Getter getter) {
  // The items are joined end to end. Primitives without a bound block contribute their zero item
  // rather than being skipped, which keeps the values in step with the code arrays.
  return manipulator.handleOf(manipulator.concatenate(collect<const RuntimeData*>(primitives, getter)));
}

int sumOverActuators(const std::vector<Primitive>& primitives, int (CJointActuator::*count)() const) {
  int sum = 0;
  for (const Primitive& primitive : primitives) {
    // Primitives without an actuator add nothing, so a joint with none gives 0.
    if (const CJointActuator* actuator = primitive.getActuator()) {
      sum += (actuator->*count)();
    }
  }
  return sum;
}

}  // namespace

PrimitiveList PrimitiveList::build(RuntimeDataManipulator& manipulator, const CompoundStaticData& settings,
                                   const CompoundRuntimeData& values) {
  PrimitiveList list;
  std::optional<ErrExcept> errors;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The reference is used only within this pass, because the next emplace_back may reallocate
    // the vector and leave it dangling.
    Primitive& primitive = list.fPrimitives.emplace_back(manipulator, settings.getCompound(i), *values.getCompound(i));
    try {
      primitive.normaliseAxis(manipulator);
    } catch (const ErrExcept& error) {
      // A bad axis does not stop the loop, so with bad axes on P1 and R1 the user sees both errors
      // in the one throw after the loop.
      accumulateError(errors, error);
    }
  }
  if (errors) {
    throw *errors;
  }
  return list;
}

int PrimitiveList::countByKind(PrimitiveCode kind) const {
  return static_cast<int>(std::ranges::count(fPrimitives, kind, &Primitive::getType));
}

int PrimitiveList::countByMode(PoweredCode mode) const {
  // The mode depends on the bound actuators, so a count taken before binding sees just the
  // defaults: welds driven, the others free.
  return static_cast<int>(std::ranges::count(fPrimitives, mode, &Primitive::getPowered));
}

bool PrimitiveList::consistsOf(std::initializer_list<PrimitiveCode> kinds) const {
  // Length and order both matter: a list of prismatic, prismatic, revolute does not match
  // prismatic, revolute, prismatic, nor its own first two kinds.
  return std::ranges::equal(fPrimitives, kinds, {}, &Primitive::getType);
}

Primitive* PrimitiveList::find(std::string_view name) {
  const auto found = std::ranges::find(fPrimitives, name, &Primitive::getName);
  // The pointer goes into the vector, so it lasts only as long as this list's storage stays in
  // place.
  return found == fPrimitives.end() ? nullptr : &*found;
}

// Elements are exchanged in place, so a pointer obtained from find before this call may afterwards
// refer to a different primitive.
void PrimitiveList::reverse() { std::ranges::reverse(fPrimitives); }

bool PrimitiveList::hasEvents() const {
  return std::ranges::find(fPrimitives, EVENT_STICTION, &Primitive::getEvent) != fPrimitives.end();
}

int PrimitiveList::getNumZcFunctions() const {
  return sumOverActuators(fPrimitives, &CJointActuator::getNumZcFunctions);
}

int PrimitiveList::getNumModes() const { return sumOverActuators(fPrimitives, &CJointActuator::getNumModes); }

NameArrayRead* PrimitiveList::kinds(RecordStore& store) const {
  return codeArray<NameArrayRead>(store, fPrimitives, &Primitive::getType);
}

IndexArrayRead* PrimitiveList::eventCodes(RecordStore& store) const {
  return codeArray<IndexArrayRead>(store, fPrimitives, &Primitive::getEvent);
}

IndexArrayRead* PrimitiveList::poweredCodes(RecordStore& store) const {
  return codeArray<IndexArrayRead>(store, fPrimitives, &Primitive::getPowered);
}

IndexArrayRead* PrimitiveList::icPoweredCodes(RecordStore& store) const {
  return codeArray<IndexArrayRead>(store, fPrimitives, &Primitive::getIcPowered);
}

qvArrayRead* PrimitiveList::lockTolerances(RuntimeDataManipulator& manipulator) const {
  return valueArray(manipulator, fPrimitives, &Primitive::getLockTolerance);
}

qvArrayRead* PrimitiveList::icPositions(RuntimeDataManipulator& manipulator) const {
  return valueArray(manipulator, fPrimitives, &Primitive::getIcPosition);
}

qvArrayRead* PrimitiveList::icVelocities(RuntimeDataManipulator& manipulator) const {
  return valueArray(manipulator, fPrimitives, &Primitive::getIcVelocity);
}

std::vector<const RuntimeData*> PrimitiveList::axes(RuntimeDataManipulator& manipulator, const CEdge& edge) {
  std::vector<const RuntimeData*> worldAxes;
  for (Primitive& primitive : fPrimitives) {
    // Primitives without an axis are skipped, so positions here can differ from those in the list:
    // revolute, spherical, prismatic gives two axes, with the prismatic one at index 1.
    if (primitive.hasAxis()) {
      // This overwrites the primitive's own axis, and a second pass would transform it again.
      primitive.toWorldAxis(manipulator, edge);
      worldAxes.push_back(primitive.getAxis());
    }
  }
  return worldAxes;
}

void PrimitiveList::dump() const {
  hqPrintf("PrimitiveList:\n");
  for (const Primitive& primitive : fPrimitives) {
    primitive.dump();
  }
}

}  // namespace mech
