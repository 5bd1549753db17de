/*
 * Turns the dialog definition of a coordinate system into steps of the run-time program that
 * compute its origin and axes in World. Frames are read from pairs of static and run-time records
 * and matched to ports by tag. compile must come first, as it converts the given data to metres
 * and a rotation matrix; addOrientationTo and addPositionTo then combine these with the reference
 * frames. Their results are handed on by actPosition and actOrientation, while staticOutput reads
 * the current numbers through the pointers bound to the program's outputs.
 */
#include "mechanical/compiler/wframe.h"

#include <map>

#include <numerion/hq.h>
#include <numerion/xo.h>

#include "common/math/rotation.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/core/units.h"
#include "mechanical/parameters/transformation.h"
#include "mechanical/registry/mechapplication.h"
#include "mechanical/runtime/runtimedatamanipulator.h"
#include "mechanical/serialization/qvserializeparameter.h"
#include "mechanical/serialization/recordtypes.h"

namespace mech {
namespace {

using Field = WorkingFrameRecord::Field;

const std::string& nameOf(const CompoundStaticData& record) { return record.getString(Field::Name); }

// The type stored in the record decides whether the orientation is a 3-vector, a 4-vector or a 3x3
// matrix. The run-time parameter and its error message both rely on this, so they agree on the
// expected size.
RuntimeData::Type orientationShape(const CompoundStaticData& record) {
  return rotationShape(record.getInteger(Field::OrientationType));
}

ErrExcept invalidOrientation(const CompoundStaticData& record) {
  const char* label = rotationLabel(record.getInteger(Field::OrientationType));
  switch (orientationShape(record)) {
    case RuntimeData::VECTOR3: return ErrExcept(MC_InvalidNByOrientation, nameOf(record), label, "3");
    case RuntimeData::VECTOR4: return ErrExcept(MC_InvalidNByOrientation, nameOf(record), label, "4");
    case RuntimeData::MATRIX3X3: return ErrExcept(MC_InvalidMByNOrientation, nameOf(record), label, "3", "3");
    default: failAssertion({}, "invalid type");
  }
}

/// Of two ports with one tag, the first.
std::map<std::string, double> portsByTag(std::span<const double> portHandles) {
  std::map<std::string, double> ports;
  // Without ports there is nothing to ask the host, and each frame looked up later gets kNoHandle.
  if (portHandles.empty()) {
    return ports;
  }
  const NyPtr tags = getParamOfArray(nyCreateDoubleMatrix(portHandles.size(), 1, portHandles.data()).get(), "Tag");
  for (size_t i = 0; i < portHandles.size(); ++i) {
    // The answer may be a cell with one tag per port or a bare tag, as for a single port, so both
    // forms are accepted.
    const nyArray* tag = nyIsCell(tags.get()) ? nyGetCell(tags.get(), i) : tags.get();
    // try_emplace leaves an existing entry alone, which is what makes the first port win.
    ports.try_emplace(nyArrayToString(tag), portHandles[i]);
  }
  return ports;
}

}  // namespace

WFrame::WFrame(Definition definition, double portHandle)
    : fDefinition(std::move(definition)), fPortHandle(portHandle) {}

// The run-time record supplies the numbers, the static record the name, units, references and
// orientation type.
WFrame::WFrame(const CompoundRuntimeData& runtimeRecord, const CompoundStaticData& staticRecord, double portHandle)
    : WFrame({.name = nameOf(staticRecord),
              .posData = runtimeRecord.getData(Field::Position),
              .rotData = runtimeRecord.getData(Field::Orientation),
              .posunits = staticRecord.getString(Field::PositionUnits),
              .posref = staticRecord.getString(Field::PositionReference),
              .poscoord = staticRecord.getString(Field::PositionOrigin),
              .rotType = staticRecord.getInteger(Field::OrientationType),
              .rotunits = staticRecord.getString(Field::OrientationUnits),
              .rotref = staticRecord.getString(Field::OrientationFrame)},
             portHandle) {}

// The two record lists run in parallel: entry i of both describes the same frame, so there must be
// a run-time record for each static one. The result keeps their order.
std::vector<std::unique_ptr<WFrame>> WFrame::readFromBlock(std::span<const double> portHandles,
                                                           std::span<const CompoundStaticData* const> staticRecords,
                                                           std::span<const CompoundRuntimeData* const> runtimeRecords) {
  const std::map<std::string, double> ports = portsByTag(portHandles);
  std::vector<std::unique_ptr<WFrame>> frames;
  for (size_t i = 0; i < staticRecords.size(); ++i) {
    const auto port = ports.find(nameOf(*staticRecords[i]));
    // A record whose name matches no tag still yields a frame, only without a port.
    frames.push_back(std::make_unique<WFrame>(*runtimeRecords[i], *staticRecords[i],
                                              port == ports.end() ? kNoHandle : port->second));
  }
  return frames;
}

const StaticParameter& WFrame::staticParameterKind() {
  const StringParameter* text = StringParameter::instance();
  // Built on the first call and shared afterwards, so the returned reference stays valid. The
  // orientation type goes through the label table because it is stored as an integer, unlike the
  // other fields, which are text.
  static const QVSerializeStaticParameter kind(WorkingFrameRecord::prototype(),
                                               {{Field::Name, text},
                                                {Field::PositionOrigin, text},
                                                {Field::PositionReference, text},
                                                {Field::PositionUnits, text},
                                                {Field::OrientationType, rotationLabelTable()},
                                                {Field::OrientationUnits, text},
                                                {Field::OrientationFrame, text}});
  return kind;
}

std::unique_ptr<RuntimeParameter> WFrame::runtimeParameterKind(int dialogIndex) {
  using Record = const CompoundStaticData&;
  auto kind = std::make_unique<QVSerializeRuntimeParameter>(dialogIndex);
  // A frame named "CG" gets the parameter name "CGPos" here and "CGRot" below.
  kind->addRuntimeField({.index = Field::Position,
                         .name = [](Record record) { return nameOf(record) + "Pos"; },
                         .kind = [](Record) { return BasicRuntimeDataParameter::forType(RuntimeData::VECTOR3); },
                         .error = [](Record record) { return ErrExcept(MC_InvalidWFPosition, nameOf(record)); }});
  kind->addRuntimeField(
      {.index = Field::Orientation,
       .name = [](Record record) { return nameOf(record) + "Rot"; },
       .kind = [](Record record) { return BasicRuntimeDataParameter::forType(orientationShape(record)); },
       .error = invalidOrientation});
  return kind;
}

// Only the definition and port are passed on, so the copy has no compiled results and needs its
// own compile. Its posData and rotData point to the same run-time data as the original's.
std::unique_ptr<WFrame> WFrame::copyDefinition() const { return std::make_unique<WFrame>(fDefinition, fPortHandle); }

void WFrame::compile(RuntimeDataManipulator& manipulator) {
  if (fCompiled) {
    return;
  }
  const Definition& given = fDefinition;
  fOrigPos = UnitTable::appendScale(Quantity::Length, given.posunits, manipulator, given.posData);
  // Only representations made of angles have a unit to convert; the others are copied as given,
  // and rotunits has no effect on them.
  const RuntimeData* orientation =
      rotationUsesAngles(given.rotType)
          ? UnitTable::appendScale(Quantity::Angle, given.rotunits, manipulator, given.rotData)
          : manipulator.copy(given.rotData);
  // Tests the data in the given representation, so it has to be appended before the conversion to
  // a matrix.
  appendRotationCheck(given.rotType, manipulator, orientation);
  fOrigRot = manipulator.toRotationMatrix(given.rotType, orientation);
  fCompiled = true;
}

void WFrame::addOrientationTo(RuntimeDataManipulator& manipulator, RuntimeData* reference) {
  qvAssert(fCompiled, "compiled");
  // Without a reference the frame's own rotation already is its rotation in World, and no product
  // is appended.
  fRot = reference ? manipulator.transform(reference, fOrigRot) : fOrigRot;
  manipulator.bindOutput(fRot, &fRotValues);
}

void WFrame::addPositionTo(RuntimeDataManipulator& manipulator, RuntimeData* origin, RuntimeData* axes) {
  qvAssert(fCompiled, "compiled");
  // The offset is turned into World axes before the origin is added, since the two may come from
  // different frames. With axes turned 90 degrees about z and an origin of (2, 0, 0), an own
  // position of (1, 0, 0) becomes (0, 1, 0) and ends at (2, 1, 0).
  RuntimeData* offset = axes ? manipulator.transform(axes, fOrigPos) : fOrigPos;
  fPos = origin ? manipulator.add(origin, offset) : offset;
  manipulator.bindOutput(fPos, &fPosValues);
}

RuntimeData* WFrame::actPosition() const {
  // Fails until addPositionTo has run; compile alone fills only fOrigPos.
  qvAssert(fPos != nullptr, "actPosition", name());
  return fPos;
}

RuntimeData* WFrame::actOrientation() const {
  qvAssert(fRot != nullptr, "actOrientation", name());
  return fRot;
}

XORef WFrame::staticOutput() const {
  // A frame that has not been placed shows as World.
  std::vector<double> position = {0, 0, 0};
  // Axis z with angle 0, the same "no rotation" as the identity matrix below.
  std::vector<double> axisAngle = {0, 0, 1, 0};
  std::vector<double> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // Position and rotation are tested separately, so a frame with only one of them bound shows
  // World's value for the other.
  if (fPosValues) {
    position.assign(fPosValues, fPosValues + position.size());
  }
  if (fRotValues) {
    rotation.assign(fRotValues, fRotValues + rotation.size());
    // Both forms of the rotation come from the same matrix, so "Rot" and "T" describe the same
    // orientation.
    common::rotationMatrixToAxisAngle(fRotValues, axisAngle.data());
  }
  return createStaticOutput("WFrameStaticOutput",
                            {{"Name", name()}, {"Pos", position}, {"Rot", axisAngle}, {"T", rotation}});
}

void WFrame::print() const {
  const Definition& given = fDefinition;
  hqPrintf("[\n  name: %s\n  portH: %g\n", given.name.c_str(), fPortHandle);
  hqPrintf("  poscoord: %s\n  posref: %s\n  posunits: %s\n", given.poscoord.c_str(), given.posref.c_str(),
           given.posunits.c_str());
  hqPrintf("  rotunits: %s\n  rotref: %s\n", given.rotunits.c_str(), given.rotref.c_str());
  // The addresses show how far the frame has come: a null origPos means that compile has not
  // acted, a null pos or rot that the frame has not been placed.
  hqPrintf("  pos: %p\n  rot: %p\n  origPos: %p\n  origRot: %p\n]\n", static_cast<void*>(fPos),
           static_cast<void*>(fRot), static_cast<void*>(fOrigPos), static_cast<void*>(fOrigRot));
}

}  // namespace mech
