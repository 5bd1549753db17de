// What the engine hangs on each tree joint and body.
//
// Vectors are in world axes (the plane's axes in a planar machine). A body's reference point is the outboard point of
// its joint, and its rotation is taken from the drawn pose. Coordinates run in the tree's direction; a reversed joint
// changes their sign at its ports and states.
#pragma once

#include <array>
#include <tuple>

#include "dynacore/dynacore_common/numerics/spatial_inertia.h"
#include "dynacore/dynacore_common/records/compiled.h"
#include "dynacore/dynacore_common/records/memory.h"

namespace dynacore {

inline constexpr int kMaxVelocities = 6;  ///< of one joint
inline constexpr int kMaxPositions = 7;   ///< a quaternion has four positions to its three velocities
inline constexpr int kNoQuaternion = -1;

using PositionArray = std::array<double, kMaxPositions>;
using VelocityArray = std::array<double, kMaxVelocities>;
using IndexList = FixedList<int, kMaxPositions>;
/// One motion for each velocity coordinate.
using MotionSubspace = std::array<Motion<3>, kMaxVelocities>;

/// Joint.info. A weld has one coordinate, which is driven and moves nothing.
struct JointCoordinateCounts {
  int positionCount = 0;
  int velocityCount = 0;
  bool hasForceActuation = false;
};

/// The base of each joint kind's own record.
struct JointData {
  virtual ~JointData() = default;
};

/// Joint.data
struct JointKinematics {
  Matrix3 rotation = Matrix3::identity();  ///< of the outboard body
  Vector3 translation;                     ///< from the inboard to the outboard point
  Vector3 jointPosition;                   ///< the inboard point
  Vector3 inboardOffset;                   ///< the inboard point from the inboard body's reference point, as drawn

  /// Where the joint's quaternion starts among the positions, and its angular velocity among the velocities: the
  /// same index, as a joint has at most one. It is always free.
  int quaternionIndex = kNoQuaternion;
  PositionArray positions{};
  VelocityArray velocities{};
  VelocityArray accelerations{};
  Owned<JointData> privateData;

  bool hasQuaternion() const { return quaternionIndex != kNoQuaternion; }
  Vector<4> quaternion() const { return Vector<4>::from(&positions[quaternionIndex]); }
  /// The outboard body's reference point.
  Vector3 referencePoint() const { return jointPosition + translation; }
};

/// Joint.pointer: which coordinates the solver determines, and which are prescribed or locked. Each list ascends.
struct JointIndexArrays {
  IndexList freeVelocities;
  IndexList drivenVelocities;
  IndexList freePositions;
  IndexList drivenPositions;
};

/// Joint.algebra. Motions and loads are taken at the outboard body's reference point.
struct JointAlgebra {
  // The position and the velocity sweep write these.
  Vector3 parentTransform;      ///< from the inboard body's reference point to this one's
  Vector3 parentTransformRate;  ///< its time derivative
  Motion<3> bodyTwist;

  // The dynamics write these.
  Motion<3> biasAcceleration;  ///< what the velocities alone add to the inboard body's acceleration
  Load<3> biasForce;           ///< the body's gyroscopic and centripetal load, less all that is applied to it
  Load<3> articulatedLoad;     ///< the load that the subtree needs while this joint does not accelerate
  Motion<3> bodyAcceleration;

  // Scratch of the sweeps: `rates` has one entry for each free coordinate.
  Motion<3> sweepVector;
  VelocityArray rates{};
  int firstFreeVelocity = 0;  ///< this joint's place among the mechanism's free velocities; see numberFreeVelocities

  // The joint's own methods write these.
  MotionSubspace motionSubspace{};      ///< S: the body's motion relative to the inboard one for unit rates
  MotionSubspace motionSubspaceRate{};  ///< dS/dt
  VelocityArray unitRates{};            ///< by free coordinate; see JointMethodTable::loadArray

  /// Scratch of the row sizes of the normal matrices: sums over the joints from this one to the world.
  struct PathSums {
    double reach = 0;  ///< ρ, of the lengths of the offsets between the bodies' reference points, from the first body
    double angular = 0, mixed = 0, linear = 0;  ///< of |ω|², |ω| |v| and |v|² of each free coordinate, weighted
    double angularReach = 0, angularReachSquared = 0, mixedReach = 0;  ///< of ρ |ω|², ρ² |ω|² and ρ |ω| |v|
  } pathSums;

  // The articulated-body recursion writes these, for the free coordinates.
  std::tuple<SpatialInertia<2>, SpatialInertia<3>> articulatedInertia;  ///< I, in the dimension in use
  std::array<Load<3>, kMaxVelocities> inertiaSubspace{};                ///< U = I S
  std::array<double, kMaxVelocities * kMaxVelocities> jointInverse{};   ///< (Sᵀ U)⁻¹, packed n x n
};

/// Joint.input. The loads are computed only for a joint that has dynamic outputs or events to read them.
struct JointForces {
  VelocityArray appliedForces{};  ///< by actuators and friction
  VelocityArray drivingForces{};  ///< what each driven or locked coordinate takes
  Load<3> reactionLoad;           ///< on the inboard body, at the inboard point
  Load<3> transmittedLoad;        ///< on the outboard body, at the outboard point
};

/// Body.data. Mass actuators change the mass, the inertia and the centre of mass at every evaluation.
struct BodyData {
  double mass = 0;
  Vector3 drawnCentreOfMass;  ///< from the reference point, in body axes
  Vector3 centreOfMass;       ///< from the reference point, in world axes
  Matrix3 inertia;            ///< about the reference point, in body axes
  Matrix3 referenceInertia;   ///< the same in world axes; in the plane only its last diagonal entry is kept
};

/// The record of a joint's kind.
template <class Data>
Data& dataOf(const Joint& joint) {
  return static_cast<Data&>(*joint.data->privateData);
}

}  // namespace dynacore
