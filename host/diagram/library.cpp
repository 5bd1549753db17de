/*
 * Builds the table of block classes that a diagram can use, each with its dialog parameters, their
 * defaults and, for sensors, the outputs. Small functions make one Entry each, others combine
 * entries into record types and classes, and makeLibrary lists the classes. The table is built on
 * the first call of blockLibrary and then stays unchanged until the program ends, so the pointers
 * that findBlockClass gives out remain valid. Order carries meaning here: record texts hold their
 * fields by position, and the first of a list of choices is often its default.
 */
#include "host/diagram/library.h"

#include <algorithm>

#include "common/units/units.h"

namespace host {
namespace {

using common::Quantity;
using Names = std::vector<std::string_view>;

// Entries hold names and defaults as views, so the texts passed to these functions must live as
// long as the library does, as string literals do.
Entry text(std::string_view name, std::string_view initial) { return {name, EntryKind::kText, initial}; }

// The words must match those that dialogText writes for this kind, "on" and "off", which are also
// what Block::isOn compares with.
Entry onOff(std::string_view name, std::string_view initial = "off") { return {name, EntryKind::kOnOff, initial}; }

// Differs from onOff in its words as well as its kind. Record::enabled compares with "true", so a
// field that enables a record has to be made with this function.
Entry trueFalse(std::string_view name) { return {name, EntryKind::kTrueFalse, "false"}; }

Entry numbers(std::string_view name, std::string_view initial, std::string_view suffix = {}) {
  return {.name = name, .kind = EntryKind::kNumbers, .defaultText = initial, .suffix = suffix};
}

/// The first choice is the default.
Entry choice(std::string_view name, Names choices) {
  // The list must not be empty, as front() needs an element. The view stays good after the move,
  // because it refers to the characters and not to the list.
  const std::string_view initial = choices.front();
  return {name, EntryKind::kChoice, initial, std::move(choices)};
}

Entry records(std::string_view name, const RecordType& type, std::string_view initial,
              std::string_view soleRecord = {}) {
  // The entry keeps the address of the type. Pass one that outlives the library, such as the
  // function-local statics below, and not a temporary.
  return {
      .name = name, .kind = EntryKind::kRecords, .defaultText = initial, .recordType = &type, .soleRecord = soleRecord};
}

Entry unit(std::string_view name, Quantity quantity, std::string_view initial) {
  // The default is not looked up among the units offered. It has to be spelt as common::unitsOf
  // spells it, or a dialog would start with a text that choiceText refuses when a model file gives
  // it.
  Entry entry{name, EntryKind::kChoice, initial};
  for (const common::Unit& offered : common::unitsOf(quantity)) {
    entry.choices.push_back(offered.name);
  }
  return entry;
}

// The default names suit a class with one unit of a quantity. A class with two must name them
// apart, as GearConstraint does with "BaseRadiusUnits" and "FollowerRadiusUnits", because
// findEntry returns the first match and would hide the second.
Entry length(std::string_view name = "CoordPositionUnits") { return unit(name, Quantity::Length, "m"); }
Entry velocity(std::string_view name = "VelocityUnits") { return unit(name, Quantity::Velocity, "m/s"); }
Entry acceleration(std::string_view name = "AccelerationUnits") { return unit(name, Quantity::Acceleration, "m/s^2"); }
Entry angle(std::string_view name = "AngleUnits") { return unit(name, Quantity::Angle, "rad"); }
Entry arcVelocity(std::string_view name = "ArcVelocityUnits") { return unit(name, Quantity::AngularVelocity, "rad/s"); }
Entry arcAcceleration() { return unit("ArcAccelerationUnits", Quantity::AngularAcceleration, "rad/s^2"); }
Entry mass() { return unit("MassUnits", Quantity::Mass, "kg"); }
Entry inertia() { return unit("InertiaUnits", Quantity::Inertia, "kg*m^2"); }
Entry force(std::string_view name = "ForceUnits") { return unit(name, Quantity::Force, "N"); }
Entry torque(std::string_view name = "TorqueUnits") { return unit(name, Quantity::Torque, "N*m"); }

// Reordering one of these lists changes the default of each parameter made from it; here that is
// "World".
Entry axesOf(std::string_view name) { return choice(name, {"World", "Base", "Follower", "Inertial"}); }
Entry absoluteOrLocal(std::string_view name = "ReferenceFrame") { return choice(name, {"Absolute", "Local"}); }
Entry side(std::string_view name) { return choice(name, {"Base", "Follower"}); }

// clang-format off

const RecordType& workingFrame() {
  // The order of the fields is the format of the text. "Left$CG$[0 0 0]", the default of a Body's
  // "CG", sets Port, Name and Position, and splitRecords fills the other eight from the defaults
  // here. nameField is the index of "Name", so it has to change if a field is put before that one.
  static const RecordType type{
      .fields = {choice("Port", {"Left", "Right"}),
                 text("Name", "CG"),
                 numbers("Position", "[1 0 0]", "Pos"),
                 text("PositionOrigin", "INERTIAL"),
                 text("PositionReference", "INERTIAL"),
                 length("PositionUnits"),
                 numbers("Orientation", "[0 0 0]", "Rot"),
                 choice("OrientationType", {"Euler X-Y-Z", "Euler X-Y-X", "Euler X-Z-X", "Euler X-Z-Y", "Euler Y-X-Y",
                                            "Euler Y-X-Z", "Euler Y-Z-X", "Euler Y-Z-Y", "Euler Z-X-Y", "Euler Z-X-Z",
                                            "Euler Z-Y-X", "Euler Z-Y-Z", "Quaternion", "3x3 Transform"}),
                 unit("OrientationUnits", Quantity::Angle, "deg"),
                 text("OrientationFrame", "INERTIAL"),
                 trueFalse("ShowPort")},
      .nameField = 1};
  return type;
}

const RecordType& primitive() {
  // The defaults of the joints below give all four fields in this order: "R1$World$[0 0
  // 1]$revolute" is the name, the reference frame, the axis and the type. A record that leaves out
  // its end gets the axis [1 0 0] and the type "prismatic".
  static const RecordType type{
      .fields = {text("Name", "P1"),
                 choice("ReferenceFrame", {"INERTIAL", "World", "Base", "Follower", "Inertial"}),
                 numbers("Axis", "[1 0 0]", "Axis"),
                 choice("Type", {"prismatic", "revolute", "spherical", "weld"})}};
  return type;
}

const RecordType& primitiveState() {
  // A record counts only when its "IsSet" is "true". With the text "R1" alone, the missing fields
  // take their defaults, so "IsSet" is "false" and Record::enabled gives false. enablingField must
  // repeat the field's name exactly: with no match, enabled() would hold for all records.
  static const RecordType type{
      .fields = {text("PrimitiveName", "(none)"), trueFalse("IsSet"),
                 numbers("CoordPosition", "0", "PIC"), length(), angle(),
                 numbers("Velocity", "0", "VIC"), velocity(), arcVelocity()},
      .enablingField = "IsSet"};
  return type;
}

BlockClass edge(std::string_view name, std::vector<Entry> parameters = {}) {
  return {name, PortLayout::kEdge, std::move(parameters)};
}

BlockClass joint(std::string_view name, std::string_view primitives, std::vector<Entry> parameters = {}) {
  // The shared entries go in front of the class's own, so ScrewJoint has CutJoint, PrimitiveProps,
  // Pitch and Units, in that order.
  parameters.insert(parameters.begin(), {onOff("CutJoint"), records("PrimitiveProps", primitive(), primitives)});
  return edge(name, std::move(parameters));
}

/// The first primitive gives the base's axis, the second the follower's.
BlockClass disassembled(std::string_view name, std::string_view primitives) {
  // Unlike joint, this adds no "CutJoint" parameter.
  return edge(name, {records("PrimitiveProps", primitive(), primitives)});
}

BlockClass actuator(std::string_view name, std::vector<Entry> parameters) {
  // The Environment class takes a signal too, but sets the flag itself in the table, as it also
  // needs a port layout of its own.
  return {.name = name, .parameters = std::move(parameters), .takesSignal = true};
}

BlockClass sensor(std::string_view name, std::vector<SensorOutput> outputs, std::vector<Entry> parameters) {
  // Each output gets a switch of the same name, placed after the class's own parameters and off by
  // default. BodySensor thus has 12 parameters, 6 of its own and 6 switches. An output must not
  // share its name with another parameter of the sensor, or findEntry would find only the first.
  // The loop has to run before the outputs are moved into the class below.
  for (const SensorOutput& output : outputs) {
    parameters.push_back(onOff(output.name));
  }
  return {.name = name, .parameters = std::move(parameters), .outputs = std::move(outputs)};
}

std::vector<BlockClass> makeLibrary() {
  // Class names must differ, since findBlockClass returns the first match. Nothing here checks a
  // default text: record lists are written as splitRecords reads them, with $ between fields and #
  // between records, so BearingJoint's default is four records named R1, R2, R3 and P1. A
  // primitive's name matters beyond its joint's own dialog, because the "Primitive" parameter of
  // the joint actuators and JointSensor is a free text with the default "R1", and InplaneJoint,
  // for one, has only P1 and P2.
  return {
      {"Body", PortLayout::kFrames,
       {numbers("Mass", "1"), mass(), numbers("Inertia", "[1 0 0;0 1 0;0 0 1]"), inertia(),
        records("CG", workingFrame(), "Left$CG$[0 0 0]", "CG"), records("WorkingFrames", workingFrame(), "")}},
      {"Ground", PortLayout::kGround,
       {numbers("CoordPosition", "[0 0 0]"), length(), numbers("StateVectorMgrId", "-1")}},
      {.name = "Environment", .ports = PortLayout::kEnvironment,
       .parameters = {numbers("Gravity", "[0 -9.81 0]"), acceleration("GravityUnits"), onOff("GravityAsSignal"),
                      choice("Dimensionality", {"Auto-detect", "2D Only", "3D Only"}),
                      choice("AnalysisType", {"Forward dynamics", "Inverse dynamics", "Kinematics", "Trimming"}),
                      numbers("LinearAssemblyTolerance", "0.001"), length("LinearAssemblyToleranceUnits"),
                      numbers("AngularAssemblyTolerance", "0.001"), angle("AngularAssemblyToleranceUnits"),
                      choice("ConstraintSolverType", {"Stabilizing", "Tolerancing", "Machine precision"}),
                      numbers("ConstraintRelTolerance", "0.0001"), numbers("ConstraintAbsTolerance", "0.0001"),
                      onOff("UseRobustSingularityHandling"),
                      choice("StatePerturbationType", {"Adaptive", "Fixed"}), numbers("PerturbationSize", "0.001"),
                      onOff("VisualizeMachine", "on")},
       .takesSignal = true},
      {"BranchingBar", PortLayout::kBar},

      joint("Joint", "R1$World$[0 0 1]$revolute"),
      joint("BearingJoint", "R1$World$[1 0 0]$revolute#R2$World$[0 1 0]$revolute#R3$World$[0 0 1]$revolute#"
                            "P1$World$[0 0 1]$prismatic"),
      joint("CylindricalJoint", "P1$World$[0 0 1]$prismatic#R1$World$[0 0 1]$revolute"),
      joint("InplaneJoint", "P1$World$[1 0 0]$prismatic#P2$World$[0 1 0]$prismatic"),
      joint("PlanarJoint", "P1$World$[1 0 0]$prismatic#P2$World$[0 1 0]$prismatic#R1$World$[0 0 1]$revolute"),
      joint("ScrewJoint", "R1$World$[0 0 1]$revolute", {numbers("Pitch", "1"), length("Units")}),
      joint("MasslessRR", "R1$World$[0 0 1]$revolute#R2$World$[0 0 1]$revolute"),
      joint("MasslessRS", "R1$World$[0 0 1]$revolute#S$World$[0 0 0]$spherical"),
      joint("MasslessSS", "S1$World$[0 0 0]$spherical#S2$World$[0 0 0]$spherical"),

      disassembled("DisassembledRevolute", "R1$World$[0 0 1]$revolute#R2$World$[0 0 1]$revolute"),
      disassembled("DisassembledCylindrical", "R1$World$[0 0 1]$revolute#R2$World$[0 0 1]$revolute"),
      disassembled("DisassembledPrismatic", "P1$World$[0 0 1]$prismatic#P2$World$[0 0 1]$prismatic"),
      edge("DisassembledSpherical"),

      edge("GearConstraint", {numbers("BaseRadius", "1"), length("BaseRadiusUnits"),
                              numbers("FollowerRadius", "1"), length("FollowerRadiusUnits")}),
      edge("PointCurve", {numbers("Xbreaks", "[0 1]"), numbers("Ybreaks", "[0 0]"), numbers("Zbreaks", "0"),
                          length("Units"), choice("EndConditions", {"natural", "periodic"}), onOff("CanExtrapolate")}),
      edge("ParallelConstraint", {numbers("Axis", "[0 0 1]"), axesOf("Csys")}),
      edge("ConstantVelocity", {numbers("Coef_Omega_Base", "[0 0 0]"), axesOf("Csys_Omega_Base"),
                                numbers("Coef_V_Base", "[0 0 0]"), axesOf("Csys_V_Base"),
                                numbers("Coef_Omega_Follower", "[0 0 0]"), axesOf("Csys_Omega_Follower"),
                                numbers("Coef_V_Follower", "[0 0 0]"), axesOf("Csys_V_Follower"),
                                velocity("Unit_V"), arcVelocity("Unit_Omega")}),
      edge("AngleDriver", {numbers("LeftAxis", "[1 0 0]"), axesOf("LeftCsys"),
                           numbers("RightAxis", "[0 1 0]"), axesOf("RightCsys")}),
      edge("LinearDriver", {choice("GlobalCoordinate", {"X", "Y", "Z"})}),
      edge("DistanceDriver"),

      {"InitialCondition", PortLayout::kAttachment, {records("InitialConditions", primitiveState(), "")}},
      actuator("JointActuator", {text("Primitive", "R1"), choice("ActuationStyle", {"force", "motion"}),
                                 angle(), arcVelocity(), arcAcceleration(), length(), velocity(), acceleration(),
                                 torque(), force()}),
      actuator("JointStictionActuator", {text("Primitive", "R1"), numbers("LockingTolerance", "0.001"),
                                         force("ExternalForceUnits"), torque("ExternalTorqueUnits"),
                                         force("FrictionalForceUnits"), torque("FrictionalTorqueUnits")}),
      actuator("BodyActuatorForceTorque", {choice("ActuationStyle", {"Force"}), absoluteOrLocal(),
                                           onOff("Force"), onOff("Torque"), force(), torque()}),
      actuator("BodyActuatorMassInertia", {choice("ActuationStyle", {"MassInertia"}), absoluteOrLocal(),
                                           onOff("Mass"), onOff("Inertia"), mass(), inertia()}),
      actuator("ConstraintActuator", {length(), velocity(), acceleration(), angle(), arcVelocity(), arcAcceleration()}),

      sensor("BodySensor",
             {{"CoordPosition", 3}, {"Velocity", 3}, {"Acceleration", 3, kDynamic},
              {"ArcVelocity", 3}, {"ArcAcceleration", 3, kDynamic}, {"Pose", 9}},
             {absoluteOrLocal(), length(), velocity(), acceleration(), arcVelocity(), arcAcceleration()}),
      sensor("JointSensor",
             {{"Angle", 1, kKinematic, "R"}, {"ArcVelocity", 1, kKinematic, "R"},
              {"ArcAcceleration", 1, kDynamic, "R"}, {"Torque", 1, kDynamic, "R"},
              {"CoordPosition", 1, kKinematic, "P"}, {"Velocity", 1, kKinematic, "P"},
              {"Acceleration", 1, kDynamic, "P"}, {"Force", 1, kDynamic, "P"},
              {"Quaternion", 4, kKinematic, "S"}, {"QuaternionDT", 4, kKinematic, "S"},
              {"QuaternionDDT", 4, kDynamic, "S"},
              {"ReactionMoment", 3, kDynamic, "RPSW"}, {"ReactionForce", 3, kDynamic, "RPSW"}},
             {text("Primitive", "R1"), side("ReactionSensedSide"), absoluteOrLocal("ReactionReferenceFrame"),
              angle(), arcVelocity(), arcAcceleration(), length(), velocity(), acceleration(), force(), torque(),
              force("ReactionForceUnits"), torque("ReactionMomentUnits")}),
      sensor("ConstraintSensor",
             {{"ReactionMoment", 3, kDynamic}, {"ReactionForce", 3, kDynamic}},
             {absoluteOrLocal(), side("SensedSide"), torque("MomentUnits"), force()}),
  };
}

// clang-format on

}  // namespace

std::span<const BlockClass> blockLibrary() {
  // Initialised once, even when several threads make the first call together.
  static const std::vector<BlockClass> library = makeLibrary();
  return library;
}

const BlockClass* findBlockClass(std::string_view name) {
  const auto library = blockLibrary();
  // The match is exact, including case, and an unknown name gives null, which callers have to test
  // for.
  const auto found = std::ranges::find(library, name, &BlockClass::name);
  // The span is a local copy, but the address is that of an element of the static table and
  // outlives this call.
  return found == library.end() ? nullptr : &*found;
}

const Entry* findEntry(const std::vector<Entry>& entries, std::string_view name) {
  // Also exact in case. The pointer leads into the caller's own list and lasts only until that
  // list is changed or destroyed. Subtracting the list's data() from it gives the entry's
  // position, which Record::enabled uses to find the text that belongs to a field.
  const auto found = std::ranges::find(entries, name, &Entry::name);
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace host
