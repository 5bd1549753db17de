/*
 * Reads the initial position and velocity that a block gives for a joint's primitives and converts
 * them to SI. The prototypes describe the records, buildList makes a state from each record that
 * is set, and the constructor converts its values at once. Only the primitive's name is known
 * here, so its first letter decides between linear and angular units. A finished state is later
 * handed to Primitive::setIcActuator, which keeps its address.
 */
#include "mechanical/blocks/joints/primitivestate.h"

#include <numerion/hq.h>

#include "mechanical/blocks/joints/primitive.h"
#include "mechanical/core/error.h"
#include "mechanical/core/units.h"
#include "mechanical/runtime/runtimedatamanipulator.h"
#include "mechanical/serialization/qvserializeparameter.h"
#include "mechanical/serialization/recordtypes.h"

namespace mech {
namespace {

using Record = PrimitiveStateRecord;

/// Declares a scalar field, whose value is the block's parameter named after the primitive and `suffix`.
void addStateField(QVSerializeRuntimeParameter& kind, Record::Field field, const char* suffix, const char* label) {
  // The lambdas keep the bare pointers `suffix` and `label`, so both must outlive the kind. The
  // callers pass string literals, which do.
  kind.addRuntimeField(
      {field,
       [suffix](const CompoundStaticData& record) {
         // For primitive "P1" and suffix "PIC" the parameter is "P1PIC". A record that is not set
         // yields an empty name instead.
         return record.getBoolean(Record::IsSet) ? record.getString(Record::PrimitiveName) + suffix : std::string();
       },
       [](const CompoundStaticData&) { return BasicRuntimeDataParameter::forType(RuntimeData::SCALAR); },
       [label](const CompoundStaticData& record) {
         return ErrExcept(MC_InvalidInitialCondition, label, record.getString(Record::PrimitiveName));
       }});
}

}  // namespace

const StaticParameter* primitiveStateStaticPrototype() {
  // Each record carries unit names for both linear and angular motion, and convertUnits reads just
  // the pair that fits the primitive.
  static const QVSerializeStaticParameter kind(Record::prototype(),
                                               {{Record::PrimitiveName, StringParameter::instance()},
                                                {Record::IsSet, TrueFalseBooleanParameter::instance()},
                                                {Record::CoordPositionUnits, StringParameter::instance()},
                                                {Record::AngleUnits, StringParameter::instance()},
                                                {Record::VelocityUnits, StringParameter::instance()},
                                                {Record::ArcVelocityUnits, StringParameter::instance()}});
  return &kind;
}

std::unique_ptr<RuntimeParameter> primitiveStateRuntimePrototype(int staticIndex) {
  auto kind = std::make_unique<QVSerializeRuntimeParameter>(staticIndex);
  addStateField(*kind, Record::CoordPosition, "PIC", "Position");
  addStateField(*kind, Record::Velocity, "VIC", "Velocity");
  return kind;
}

std::vector<PrimitiveState> PrimitiveState::buildList(RuntimeDataManipulator& manipulator, const MechObj& owner,
                                                      const CompoundStaticData& settings,
                                                      const CompoundRuntimeData& values) {
  // Settings and values are matched by index, so lists of different lengths would pair a primitive
  // with another's numbers or run past the end.
  qvAssert(settings.size() == values.size(), "sdata.getSize() == rdata.getSize()");
  std::vector<PrimitiveState> states;
  for (std::size_t i = 0; i < settings.size(); ++i) {
    // Unset records are left out, so the result can be shorter than the settings and its indices
    // need not match theirs. States are identified by primitive name instead.
    if (settings.getCompound(i).getBoolean(Record::IsSet)) {
      states.emplace_back(manipulator, owner, settings.getCompound(i), *values.getCompound(i));
    }
  }
  return states;
}

PrimitiveState::PrimitiveState(RuntimeDataManipulator& manipulator, const MechObj& owner,
                               const CompoundStaticData& settings, const CompoundRuntimeData& values)
    : fPrimitiveName(settings.getString(Record::PrimitiveName)),
      fPosition(manipulator.zero()),
      fVelocity(manipulator.zero()),
      fOwner(&owner) {
  // Runs after the initialisers because it needs fPrimitiveName and overwrites the zeros only for
  // prismatic and revolute names.
  convertUnits(manipulator, settings, values);
}

void PrimitiveState::convertUnits(RuntimeDataManipulator& manipulator, const CompoundStaticData& settings,
                                  const CompoundRuntimeData& values) {
  // Looks up the scale for the unit name within the given quantity and appends it to the value
  // through the manipulator, so the stored item is the converted one.
  const auto inSI = [&](Record::Field value, Record::Field units, Quantity quantity) {
    return UnitTable::appendScale(quantity, settings.getString(units), manipulator, values.getData(value));
  };
  // An empty optional compares unequal to both kinds, so an unknown letter falls through like W
  // and S do and the state stays zero.
  const std::optional<PrimitiveCode> kind = primitiveKindOfName(fPrimitiveName);
  if (kind == PRIMITIVE_PRISMATIC) {
    fPosition = inSI(Record::CoordPosition, Record::CoordPositionUnits, Quantity::Length);
    fVelocity = inSI(Record::Velocity, Record::VelocityUnits, Quantity::Velocity);
  } else if (kind == PRIMITIVE_REVOLUTE) {
    // The same position field holds an angle here, which is why it is paired with AngleUnits: 90
    // in degrees becomes about 1.5708 rad.
    fPosition = inSI(Record::CoordPosition, Record::AngleUnits, Quantity::Angle);
    fVelocity = inSI(Record::Velocity, Record::ArcVelocityUnits, Quantity::AngularVelocity);
  }
}

void PrimitiveState::dump() const {
  hqPrintf("PrimitiveName = %s\n", fPrimitiveName.c_str());
  // The text is fixed because buildList creates no state for a record that is not set.
  hqPrintf("IsSet         = on\n");
  dumpValues("Position      = ", fPosition);
  dumpValues("Velocity      = ", fVelocity);
}

}  // namespace mech
