/*
 * Builds a cut joint from the primitives of an engine joint and connects it to the solver.
 * Creation sorts the primitives by kind, decides which quantities need measuring, sizes the
 * equation, seeds offsets and initial conditions, and installs the methods last. Each stage reads
 * what the earlier ones stored in GeneralConstraintData. At run time the equation methods here
 * forward to a translational and a rotational set of slots, which the two set installers fill
 * according to the numbers of prismatics and revolutes. The coordinate, velocity and load methods
 * work on that same data.
 */
#include "dynacore/dynacore_common/elements/constraints/cut_joints/general_constraint.h"

#include <algorithm>
#include <span>

#include "dynacore/dynacore_common/elements/constraints/creators.h"
#include "dynacore/dynacore_common/elements/primitives/chain.h"
#include "dynacore/dynacore_common/elements/primitives/coordinate_lists.h"
#include "dynacore/dynacore_common/elements/primitives/primitive_methods.h"
#include "dynacore/dynacore_common/numerics/rotations.h"

namespace dynacore {
namespace {

/// One level of equations: the translational set's, then the rotational set's.
template <Slot<void(Constraint&)> PrimitiveSetMethods::* Equations>
void runBothSets(Constraint& constraint) {
  const GeneralConstraintData& data = generalData(constraint);
  (data.translational.*Equations)(constraint);
  (data.rotational.*Equations)(constraint);
}

// The rotational set is asked first, and a true answer there leaves the translational set
// untested.
bool testBothSets(Constraint& constraint) {
  const GeneralConstraintData& data = generalData(constraint);
  return data.rotational.testEquations(constraint) || data.translational.testEquations(constraint);
}

template <Listing For>
void relist(Constraint& constraint) {
  // Refills the index lists in place from the primitives. The counts that listCoordinates also
  // returns are dropped, so relisting leaves the row count alone.
  GeneralConstraintData& data = generalData(constraint);
  DofCounts unused;
  listCoordinates(data.primitives, For, data.lists, unused);
}

/// The frame that is reached after some of the joint's turns.
Carrier carrierAfter(int turnsMade, int turns) {
  // The order of these tests settles the short joints. With no turns the answer is Base; with one
  // turn it goes straight from Base to Follower. With two, the middle frame is AfterFirstTurn, so
  // BeforeLastTurn needs at least three.
  if (turnsMade == 0) return Carrier::Base;
  if (turnsMade == turns) return Carrier::Follower;
  return turnsMade == 1 ? Carrier::AfterFirstTurn : Carrier::BeforeLastTurn;
}

/// Sorts the primitives by kind, and finds what carries each axis.
void arrangePrimitives(GeneralConstraintData& data) {
  // A spherical primitive counts as one turn, however many velocities it has.
  const int turns = std::max(data.primitives.count(PRIMITIVE_REVOLUTE), data.primitives.count(PRIMITIVE_SPHERICAL));
  int turnsMade = 0;
  for (int place = 0; place < data.primitives.list.size(); ++place) {
    const Primitive& primitive = data.primitives.list[place];
    if (primitive.kind == PRIMITIVE_REVOLUTE) data.revolutes.push_back(place);
    if (primitive.kind == PRIMITIVE_PRISMATIC) data.prismatics.push_back(place);

    // A turn does not move its own axis, so the last one's is the follower's.
    const bool isTurn = primitive.kind == PRIMITIVE_REVOLUTE || primitive.isSpherical();
    // For revolute, prismatic, revolute, prismatic, revolute the carriers become Base,
    // AfterFirstTurn, AfterFirstTurn, BeforeLastTurn, Follower. Without this case the last
    // revolute would get BeforeLastTurn, and its axis would need its own angle to be placed. A
    // single turn stays with Base, since turnsMade is still 0.
    const bool isLastOfSeveral = isTurn && turnsMade > 0 && turnsMade + 1 == turns;
    data.carriers[place] = isLastOfSeveral ? Carrier::Follower : carrierAfter(turnsMade, turns);
    if (isTurn && turnsMade < turns) ++turnsMade;
  }
  // Normals are stored for a lone axis only. With several axes, the sets build their directions
  // from the axes themselves.
  if (data.revolutes.size() == 1) data.revoluteNormals = axisNormals(data.revolute(0).axis);
  if (data.prismatics.size() == 1) data.prismaticNormals = axisNormals(data.prismatic(0).axis);
}

/// Each freedom saves a row, unless it can be held.
template <int Dim>
int layOutRows(GeneralConstraintData& data) {
  // A free revolute and a free prismatic in space leave 2 + 2 = 4 rows. If the revolute owns a
  // row, its count stays at 3 and the total is 5. The translational count is kept in the data
  // because the rotational sets skip that many rows before writing their own.
  int rotationalRowCount = Dim == 3 ? 3 : 1;
  data.translationalRowCount = Dim;
  for (const Primitive& primitive : data.primitives.list) {
    if (primitive.kind == PRIMITIVE_WELD || ownsRow(primitive)) continue;
    int& count = primitive.kind == PRIMITIVE_PRISMATIC ? data.translationalRowCount : rotationalRowCount;
    count -= primitive.velocityCount();
  }
  return data.translationalRowCount + rotationalRowCount;
}

void decideWhatToTrack(GeneralConstraintData& data) {
  const Primitives& primitives = data.primitives;
  // A missing sensor gives an empty span, which counts as nothing sensed in both tests below.
  const auto sensed =
      primitives.sensor ? std::span(primitives.sensor->sensorType, primitives.sensor->n) : std::span<int32_t>();
  const bool actuated = primitives.any([](const Primitive& p) { return p.powered != POWERED_FREE || p.hasStiction; });
  // Three slides with a spherical primitive do not qualify, because three revolutes are required.
  data.isFreeJoint = data.revolutes.size() == 3 && data.prismatics.size() == 3 && sensed.empty() && !actuated;

  // Reactions are read from forces, so sensing them alone does not require coordinates.
  const auto isReaction = [](int type) { return type == SENSE_REACTION_FORCE || type == SENSE_REACTION_MOMENT; };
  // A slide between turns is carried by a frame whose direction and angular velocity are found
  // from the neighbouring turn's angle and rate. The rates are fitted only when coordinates are
  // tracked, so such a slide forces tracking even if nobody reads it.
  const bool slidesBetweenTurns = std::ranges::any_of(data.prismatics, [&](int place) {
    return data.carriers[place] != Carrier::Base && data.carriers[place] != Carrier::Follower;
  });
  data.tracksCoordinates = primitives.any(ownsRow) || primitives.hasForceActuation() || slidesBetweenTurns ||
                           !std::ranges::all_of(sensed, isReaction);
}

void checkTriad(const GeneralConstraintData& data, const char* blockName) {
  const Vector3& first = data.revolute(0).axis;
  const Vector3& second = data.revolute(1).axis;
  const double tolerance = data.primitives.angularTolerance();
  // The clamp keeps rounding from pushing the argument outside the domain of acos. Axes x, y, z
  // give acos(1) = 0 and pass; x, z, y give acos(-1), half a turn, and fail. TripleRevolute reads
  // its angles from matrix entries that hold for a right-handed triad only.
  const double thirdError = std::acos(std::clamp(dot(cross(first, second), data.revolute(2).axis), -1.0, 1.0));
  // Near a right angle the dot product of two unit axes is about equal to their deviation in
  // radians, so it can be compared with an angular tolerance.
  if (std::abs(dot(first, second)) > tolerance || thirdError > tolerance) {
    throw setErrorMsg(
        "Error originates in Mechanical block %s. The three rotation axes in this joint must form a right-handed "
        "triad. Reconfigure the rotation axes.",
        {blockName});
  }
}

constexpr PrimitiveMethodNames kPrimitiveMethodNames{
    .kinematicInputs = Method::generalConstraintKinematicInputs,
    .kinematicOutputs = Method::generalConstraintKinematicOutputs,
    .dynamicInputs = Method::generalConstraintDynamicInputs,
    .dynamicOutputs = Method::generalConstraintDynamicOutputs,
    .eventInputs = Method::generalConstraintEventInputs,
    .linkedEventInputs = Method::generalConstraintLinked,
    .zeroCrossingFunction = Method::generalConstraintZeroCrossingFunction,
    .updateModeVector = Method::updateGeneralConstraintModeVector,
    .unlockAxes = Method::unlockGeneralConstraintAxes,
    .setupInitialState = Method::setupGeneralConstraintInitialState,
    .haveMotionDrivers = Method::haveGeneralConstraintMotionDrivers,
    .icActuated = Method::generalConstraintIcActuated};

template <int Dim>
void installMethods(Constraint& constraint, const MethodInstaller& install) {
  using Set = PrimitiveSetMethods;
  ConstraintMethodTable& methods = *constraint.methods;
  install(methods.positionParameters, Method::computeGeneralConstraintPositionParameters,
          computeGeneralConstraintPositionParameters);
  install(methods.velocityParameters, Method::computeGeneralConstraintVelocityParameters,
          computeGeneralConstraintVelocityParameters);
  install(methods.accelerationParameters, Method::computeGeneralConstraintAccelerationParameters,
          computeGeneralConstraintAccelerationParameters);

  install(methods.testEquations, Method::testGeneralConstraintEquations, testBothSets);
  install(methods.positionEquations, Method::generalConstraintPositionEquations, runBothSets<&Set::positionEquations>);
  install(methods.velocityEquations, Method::generalConstraintVelocityEquations, runBothSets<&Set::velocityEquations>);
  install(methods.accelerationEquations, Method::generalConstraintAccelerationEquations,
          runBothSets<&Set::accelerationEquations>);
  // These fill the slots inside the constraint's data, which runBothSets and testBothSets read
  // when they are called.
  installRevoluteSet<Dim>(constraint, install);
  installPrismaticSet<Dim>(constraint, install);

  install(methods.setupMotionArrays, Method::setupGeneralConstraintMotionArrays, relist<Listing::Assembly>);
  install(methods.updateMotionArrays, Method::updateGeneralConstraintMotionArrays, relist<Listing::Motion>);
  install(methods.updateDrivingInfo, Method::updateGeneralConstraintDrivingInfo, updateDrivingInfo);
  install(methods.toggleIcEquations, Method::toggleGeneralConstraintIcEquations, toggleIcEquations<GeneralJointEngine>);

  installPrimitiveMethods(constraint, install, kPrimitiveMethodNames);
  install(methods.eventTest, Method::generalConstraintEventTest, hasStiction);
  install(methods.computeTorque, Method::computeGeneralConstraintTorque, computeGeneralConstraintTorque);
  // This has to follow installPrimitiveMethods, because it looks at whether the dynamicInputs slot
  // is filled by then.
  if (methods.dynamicInputs) install(methods.power, Method::powerGeneralConstraint, powerGeneralConstraint<Dim>);
}

}  // namespace

template <int Dim>
void createGeneralEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  const GeneralJointEngine& engine = engineOf<GeneralJointEngine>(constraint);
  auto& data = createConstraintData<GeneralConstraintData>(constraint, mechanism, 0);
  data.primitives = describePrimitives(engine, mechanism);
  // Has to come before the next steps: they read the sorted places and the carriers found here.
  arrangePrimitives(data);
  decideWhatToTrack(data);
  constraint.equation->rowCount = layOutRows<Dim>(data);

  // The check reads three revolute axes, so it must not run with fewer.
  if (data.revolutes.size() == 3) checkTriad(data, constraint.blockName);
  // The prismatic rows demand that the separation's component plus travel plus offset be zero,
  // hence the minus sign on the drawn separation.
  setPrismaticOffsets(data.primitives, -drawnSeparation<Dim>(constraint), constraint.blockName);
  applyInitialConditions(PrimitiveElement(constraint), engine.icposition, engine.icvelocity);
  relist<Listing::Assembly>(constraint);
  updateDrivingInfo(constraint);
  installMethods<Dim>(constraint, MethodInstaller(mechanism));
}

template void createGeneralEngineConstraint<2>(Constraint&, Mechanism&);
template void createGeneralEngineConstraint<3>(Constraint&, Mechanism&);

}  // namespace dynacore
