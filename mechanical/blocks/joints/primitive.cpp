/*
 * Holds one elementary motion of a joint: its name, frame, kind and axis from the dialog, plus
 * what bound blocks add later. The constructor starts the tolerance and initial state at zero, and
 * setActuator and setIcActuator then replace them, so the event, powered and initial-state answers
 * are final only after binding. The axis changes in two steps, first normaliseAxis and then
 * toWorldAxis. The two prototype functions describe the dialog records from which the constructor
 * reads.
 */
#include "mechanical/blocks/joints/primitive.h"

#include <numerion/hq.h>

#include "mechanical/blocks/io/jointactuator.h"
#include "mechanical/blocks/joints/primitivestate.h"
#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatamanipulator.h"
#include "mechanical/serialization/qvserializeparameter.h"
#include "mechanical/serialization/recordtypes.h"

namespace mech {

const EnumStrParameter* Primitive::kindTable() {
  static const EnumStrParameter kinds{{"weld", PRIMITIVE_WELD},
                                      {"spherical", PRIMITIVE_SPHERICAL},
                                      {"prismatic", PRIMITIVE_PRISMATIC},
                                      {"revolute", PRIMITIVE_REVOLUTE}};
  return &kinds;
}

const StaticParameter* primitiveStaticPrototype() {
  static const QVSerializeStaticParameter kind(PrimitiveRecord::prototype(),
                                               {{PrimitiveRecord::Name, StringParameter::instance()},
                                                {PrimitiveRecord::ReferenceFrame, CEdge::csysEnumWithWorld()},
                                                {PrimitiveRecord::Type, Primitive::kindTable()}});
  return &kind;
}

std::unique_ptr<RuntimeParameter> primitiveRuntimePrototype(int staticIndex) {
  auto kind = std::make_unique<QVSerializeRuntimeParameter>(staticIndex);
  // The axis parameter is named after the primitive, so "R1" looks up "R1Axis", and a bad value is
  // reported as MC_InvalidAxis with the primitive's name.
  kind->addRuntimeField(
      {PrimitiveRecord::Axis,
       [](const CompoundStaticData& record) { return record.getString(PrimitiveRecord::Name) + "Axis"; },
       [](const CompoundStaticData&) { return BasicRuntimeDataParameter::forType(RuntimeData::VECTOR3); },
       [](const CompoundStaticData& record) {
         return ErrExcept(MC_InvalidAxis, record.getString(PrimitiveRecord::Name));
       }});
  return kind;
}

std::optional<PrimitiveCode> primitiveKindOfName(std::string_view name) {
  // An empty name is tested first because front() on an empty view is undefined. The match is case
  // sensitive and ignores the rest: "P2" gives prismatic, while "p2" gives no kind.
  switch (name.empty() ? '\0' : name.front()) {
    case 'W': return PRIMITIVE_WELD;
    case 'R': return PRIMITIVE_REVOLUTE;
    case 'P': return PRIMITIVE_PRISMATIC;
    case 'S': return PRIMITIVE_SPHERICAL;
    default: return std::nullopt;
  }
}

// The initialiser of fAxis calls hasAxis(), which reads fType, so fType has to stay declared
// before fAxis. Welds and sphericals get a null axis and their axis field is not read.
Primitive::Primitive(RuntimeDataManipulator& manipulator, const CompoundStaticData& settings,
                     const CompoundRuntimeData& values)
    : fName(settings.getString(PrimitiveRecord::Name)),
      fReferenceFrame(settings.getEnum<Csys>(PrimitiveRecord::ReferenceFrame)),
      fType(settings.getEnum<PrimitiveCode>(PrimitiveRecord::Type)),
      fAxis(hasAxis() ? values.getData(PrimitiveRecord::Axis) : nullptr),
      fLockTolerance(manipulator.zero()),
      fIcPosition(manipulator.zero()),
      fIcVelocity(manipulator.zero()) {}

EventCode Primitive::getEvent() const {
  return fActuator != nullptr && fActuator->hasEvents() ? EVENT_STICTION : EVENT_NONE;
}

// An actuator decides the mode whatever the kind is. Without one a weld counts as driven, so
// hasStates() is false for it, and the other kinds are free.
PoweredCode Primitive::getPowered() const {
  if (fActuator != nullptr) {
    return fActuator->getActuationMode();
  }
  return fType == PRIMITIVE_WELD ? POWERED_DRIVEN : POWERED_FREE;
}

const RuntimeData* Primitive::getAxis() const {
  // Callers test hasAxis() first, since a weld or spherical primitive fails here rather than
  // handing out null.
  qvAssert(hasAxis(), "prim->hasAxis()");
  return fAxis;
}

void Primitive::normaliseAxis(RuntimeDataManipulator& manipulator) {
  if (hasAxis()) {
    fAxis = manipulator.normalise(fAxis, {MC_InvalidAxis, fName});
  }
}

void Primitive::toWorldAxis(RuntimeDataManipulator& manipulator, const CEdge& edge) {
  if (hasAxis()) {
    // The result replaces fAxis but fReferenceFrame keeps its old value, so a second call would
    // transform an axis that is already in world coordinates.
    fAxis = edge.axisToWorld(manipulator, fReferenceFrame, fAxis);
  }
}

void Primitive::setActuator(CJointActuator& actuator) {
  // One actuator per primitive: a second would silently replace the mode and lock tolerance of the
  // first.
  qvAssert(fActuator == nullptr, {}, "adding another actuator to same primitive not allowed");
  fActuator = &actuator;
  // An actuator without a lock tolerance returns null, and the zero from the constructor then
  // stays, so fLockTolerance is not null for the engine arrays.
  if (const RuntimeData* tolerance = actuator.getLockTolerance()) {
    fLockTolerance = tolerance;
  }
}

void Primitive::setIcActuator(const PrimitiveState& state) {
  qvAssert(fInitialCondition == nullptr, "!fInitialCondition");
  // Only the address is kept, so the state must neither move nor be destroyed while this primitive
  // is in use. A non-null pointer is also what makes getIcPowered() report driven.
  fInitialCondition = &state;
  fIcPosition = state.getPosition();
  fIcVelocity = state.getVelocity();
}

void dumpValues(const char* label, const RuntimeData* item) {
  hqPrintf("%s{\n", label);
  for (const double value : std::span(item->getValues(), item->getValueSize())) {
    hqPrintf("\t%f\n", value);
  }
  hqPrintf("}\n");
}

void Primitive::dump() const {
  hqPrintf("Primitive:\n");
  hqPrintf("           Name: %s\n", fName.c_str());
  hqPrintf(" ReferenceFrame: %i\n", static_cast<int>(fReferenceFrame));
  // The guard is needed because fAxis is null for kinds without an axis and dumpValues
  // dereferences its item.
  if (hasAxis()) {
    dumpValues("           Axis: ", fAxis);
  }
  hqPrintf("          Event: %i\n", getEvent());
  hqPrintf("      IcPowered: %i\n", getIcPowered());
  hqPrintf("        Powered: %i\n", getPowered());
  dumpValues("  LockTolerance:\n", fLockTolerance);
  dumpValues("     IcPosition:\n", fIcPosition);
  dumpValues("     IcVelocity:\n", fIcVelocity);
}

}  // namespace mech
