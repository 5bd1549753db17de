/*
 * Defines the fields and defaults of the record types and registers them with the host during
 * static initialization. Each table supplies both the property names and the prototype, so the two
 * cannot differ in length. Serialized text carries no names, so the order of a table is part of
 * the format and must match the Field enumeration of its record type, where there is one.
 */
#include "mechanical/serialization/recordtypes.h"

namespace mech {
namespace {

struct FieldDefinition {
  std::string_view name;
  std::string_view defaultValue;
};

// The default record serializes as "P1$INERTIAL$[1 0 0]$prismatic", in which Axis is value 2, as
// in PrimitiveRecord::Field.
constexpr FieldDefinition kPrimitive[] = {
    {"Name", "P1"},
    {"ReferenceFrame", "INERTIAL"},
    {"Axis", "[1 0 0]"},
    {"Type", "prismatic"},
};

constexpr FieldDefinition kPrimitiveState[] = {
    {"PrimitiveName", "(none)"}, {"IsSet", "false"}, {"CoordPosition", "0"},   {"CoordPositionUnits", "m"},
    {"AngleUnits", "rad"},       {"Velocity", "0"},  {"VelocityUnits", "m/s"}, {"ArcVelocityUnits", "rad/s"},
};

constexpr FieldDefinition kWorkingFrame[] = {
    {"Port", "Left"},
    {"Name", "CG"},
    {"Position", "[1 0 0]"},
    {"PositionOrigin", "INERTIAL"},
    {"PositionReference", "INERTIAL"},
    {"PositionUnits", "m"},
    {"Orientation", "[0 0 0]"},
    {"OrientationType", "Euler X-Y-Z"},
    {"OrientationUnits", "deg"},
    {"OrientationFrame", "INERTIAL"},
    {"ShowPort", "false"},
};

/// No block of this module reads it: it serves the host's scripts.
constexpr FieldDefinition kJointSpringDamperState[] = {
    {"PrimitiveName", "(none)"}, {"IsSet", "false"},
    {"Spring_k", "0"},           {"Damper_b", "0"},
    {"Offset_x0", "0"},          {"PositionUnits", "m"},
    {"VelocityUnits", "m/s"},    {"ForceUnits", "N"},
    {"AngleUnits", "rad"},       {"AngleVelocityUnits", "rad/s"},
    {"TorqueUnits", "N-m"},
};

QVSerialize defaultsOf(std::span<const FieldDefinition> fields) {
  std::vector<std::string_view> values;
  // The views refer to the constant tables; QVSerialize then copies the characters, so the record
  // does not depend on this vector.
  for (const FieldDefinition& field : fields) values.push_back(field.defaultValue);
  return QVSerialize(values);
}

bool registerRecordType(const std::string& name, std::span<const FieldDefinition> fields) {
  std::vector<std::string> names;
  for (const FieldDefinition& field : fields) names.emplace_back(field.name);
  return registerSerializeRecord(name, names, defaultsOf(fields));
}

// The array exists for the side effect of its initialisers. The tables they read are constexpr and
// therefore ready before any dynamic initialization runs.
[[maybe_unused]] const bool kRegistered[] = {
    registerRecordType("JointSpringDamperState", kJointSpringDamperState),
    registerRecordType("Primitive", kPrimitive),
    registerRecordType("PrimitiveState", kPrimitiveState),
    registerRecordType("WorkingFrame", kWorkingFrame),
};

}  // namespace

QVSerialize PrimitiveRecord::prototype() { return defaultsOf(kPrimitive); }
QVSerialize PrimitiveStateRecord::prototype() { return defaultsOf(kPrimitiveState); }
QVSerialize WorkingFrameRecord::prototype() { return defaultsOf(kWorkingFrame); }

}  // namespace mech
