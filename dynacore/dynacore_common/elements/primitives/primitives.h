// An element made of primitives: a general joint, a screw or a massless connector, in the tree or cut. One description
// of its coordinates serves the ports, the states and the stiction of them all.
#pragma once

#include <algorithm>
#include <limits>

#include "dynacore/dynacore3d/quaternion.h"
#include "dynacore/dynacore_common/records/constraint_records.h"

namespace dynacore {

inline constexpr int kMaxPrimitives = 6;

/// The state of a primitive with stiction. The values are those of the host's mode vector, and the directions those of
/// the element's own coordinates.
enum class StictionMode {
  None = 0,
  Resting = 1,  ///< at rest, in a linked group that is not locked as a whole
  Locked = 4,
  SlidingForward = 8,
  SlidingBackward = 9,
  Unlocked = 10,  ///< until the initial velocities are known
  BreakingForward = 11,
  BreakingBackward = 12,
};

struct Primitive {
  PrimitiveCode kind = PRIMITIVE_WELD;  ///< a screw's coordinate is a revolute one
  PoweredCode powered = POWERED_FREE;
  StictionMode mode = StictionMode::None;
  bool hasStiction = false;
  bool hasInitialCondition = false;
  int position = 0;  ///< where its coordinates start among the element's positions
  int velocity = 0;  ///< and among its velocities

  Vector3 axis;       ///< as drawn; zero for a weld and a spherical primitive
  double offset = 0;  ///< the travel along a prismatic or a screw axis at which the element is drawn
  Vector3 worldAxis;  ///< kept by the element's position parameters
  Vector3 worldAxisRate;

  /// A lock that the event handler has yet to take or refuse, with the velocity and acceleration that it stopped, and
  /// whether it ends a slide (or, with linked axes, the rest that a slide ended in) rather than a break-away.
  bool lockIsNew = false;
  double stoppedVelocity = 0;
  double stoppedAcceleration = 0;
  bool lockEndsSlide = false;
  bool lockRefused = false;  ///< the handler's decision on a new lock
  /// Where its speed passed zero before the lock, found on a line between the speed that the state machine saw at
  /// `stoppedAfter` and the one that it stopped: a share of the way between the two times. 0 where the speed did not
  /// change sign in between.
  double restShare = 0;
  double stoppedAfter = 0;
  double seenVelocity = 0;  ///< its speed when the state machine last saw it, and the time
  double seenTime = 0;

  bool isSpherical() const { return kind == PRIMITIVE_SPHERICAL; }
  /// Whether its motion is prescribed, as a weld's always is.
  bool isDriven() const { return powered == POWERED_DRIVEN; }
  bool isLocked() const { return mode == StictionMode::Locked; }
  int positionCount() const { return isSpherical() ? 4 : 1; }
  int velocityCount() const { return isSpherical() ? 3 : 1; }
};

/// The primitives of one element, from its inboard or base side on, with what they share.
struct Primitives {
  FixedList<Primitive, kMaxPrimitives> list;
  int positionCount = 0;
  int velocityCount = 0;
  Matrix3 inboardRotation;  ///< the world axes in which the spherical primitive's angular velocity is given

  // Ports. The scalings are unit factors, in signal order.
  const Sensor* sensor = nullptr;
  const qvArrayRead* motionScaling = nullptr;
  const qvArrayRead* forceScaling = nullptr;
  const qvArrayRead* stictionScaling = nullptr;

  // Stiction.
  bool linkAxes = false;                       ///< the primitives lock and break away as one group
  bool staysLockedInBalance = false;           ///< a screw does not break away while the lock carries no load
  const qvArrayRead* lockTolerance = nullptr;  ///< a velocity threshold for each primitive
  double unlockTime = -std::numeric_limits<double>::max();

  const Mechanism* mechanism = nullptr;  ///< for the time and the assembly tolerances

  /// Adds a primitive, and numbers its coordinates after those of the others.
  void append(Primitive primitive);

  int count(PrimitiveCode kind) const { return std::ranges::count(list, kind, &Primitive::kind); }
  template <class Test>
  bool any(Test test) const {
    return std::ranges::any_of(list, test);
  }
  bool hasStiction() const { return any(&Primitive::hasStiction); }
  bool hasForceActuation() const {
    return any([](const Primitive& primitive) { return primitive.powered == POWERED_FORCE; });
  }
  double linearTolerance() const { return mechanism->data->linearAssemblyTolerance; }
  double angularTolerance() const { return mechanism->data->angularAssemblyTolerance; }
};

/// The record of every tree joint, or its base. The coordinates are in JointKinematics.
struct PrimitiveJointData : JointData {
  Primitives primitives;
  Quaternion quaternionOffset;  ///< the drawn quaternion, in the block's direction; the states are measured from it
};

/// The base of the records of the cut general joint and the cut screw.
struct PrimitiveConstraintData : ConstraintData {
  PositionArray positionCoordinates{};
  VelocityArray velocityCoordinates{};
  VelocityArray accelerationCoordinates{};
  Primitives primitives;
};

/// A tree joint or a cut joint, as the code that serves both sees it.
struct PrimitiveElement {
  explicit PrimitiveElement(const Joint& joint)
      : primitives(dataOf<PrimitiveJointData>(joint).primitives),
        positions(joint.data->positions),
        velocities(joint.data->velocities),
        accelerations(joint.data->accelerations),
        appliedForces(joint.input->appliedForces),
        drivingForces(joint.input->drivingForces),
        blockName(joint.blockName),
        isReversed(joint.isReversed != 0) {}

  explicit PrimitiveElement(const Constraint& constraint)
      : primitives(dataOf<PrimitiveConstraintData>(constraint).primitives),
        positions(dataOf<PrimitiveConstraintData>(constraint).positionCoordinates),
        velocities(dataOf<PrimitiveConstraintData>(constraint).velocityCoordinates),
        accelerations(dataOf<PrimitiveConstraintData>(constraint).accelerationCoordinates),
        appliedForces(constraint.input->appliedForces),
        drivingForces(constraint.input->drivingForces),
        blockName(constraint.blockName) {}

  Primitives& primitives;
  PositionArray& positions;
  VelocityArray& velocities;
  VelocityArray& accelerations;
  VelocityArray& appliedForces;
  const VelocityArray& drivingForces;
  const char* blockName;
  bool isReversed = false;  ///< its coordinates run against the block's

  /// Turns a value of the element's direction into the block's, or back.
  double oriented(double value) const { return isReversed ? -value : value; }
  Quaternion oriented(const Quaternion& quaternion) const { return isReversed ? conjugate(quaternion) : quaternion; }
};

/// Lists the primitives of a compiled joint, without the offsets. A planar machine's axes must be projected first.
Primitives describePrimitives(const GeneralJointEngine& engine, const Mechanism& mechanism);
Primitives describePrimitives(const ScrewJointEngine& engine, const Mechanism& mechanism);

/// Sets the coordinates of the primitives that have initial conditions, from the lists of the compiled joint.
void applyInitialConditions(const PrimitiveElement& element, const qvArrayRead* positions,
                            const qvArrayRead* velocities);

/// Makes a function of a PrimitiveElement into the method of a slot, whose type decides the arguments.
template <auto Function, class Element, class... Arguments>
auto onPrimitives(Element& element, Arguments... arguments) {
  return Function(PrimitiveElement(element), arguments...);
}

}  // namespace dynacore
