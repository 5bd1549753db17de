// The method records through which the block callbacks reach the solver, and the solver the elements. Which slots are
// filled, and for which dimension, is settled once at set-up. A method reports a fault by throwing EngineError.
#pragma once

#include <cstdint>

#include "dynacore/dynacore_common/records/constraint_records.h"
#include "dynacore/dynacore_common/records/cursors.h"

namespace dynacore {

template <class Signature>
struct Slot;

struct LinkRecords;

/// A method, or none. Calling an empty slot does nothing and gives a zero result.
template <class Result, class... Arguments>
struct Slot<Result(Arguments...)> {
  Result (*function)(Arguments...) = nullptr;

  explicit operator bool() const { return function != nullptr; }
  Result operator()(Arguments... arguments) const { return function ? function(arguments...) : Result(); }
};

/// Velocity coordinates of the tree joints, by what determines them.
struct DofCounts {
  int driven = 0;
  int free = 0;
};

/// Joint.methods
struct JointMethodTable {
  /// Sets `rotation`, `translation` and `motionSubspace` from the positions and the predecessor's rotation.
  Slot<void(Joint&)> positionParameters;
  /// Sets `motionSubspaceRate` from the velocities and the predecessor's `bodyTwist`.
  Slot<void(Joint&)> velocityParameters;

  // States. With `keepInitialValues` a coordinate that has an initial condition steps over its state.
  Slot<void(Joint&, StateCursor&, bool keepInitialValues)> extractPositionState;
  Slot<void(Joint&, StateCursor&, bool keepInitialValues)> extractVelocityState;
  Slot<void(const Joint&, OutputCursor&)> putPositionState;
  Slot<void(const Joint&, OutputCursor&)> putVelocityState;
  Slot<void(const Joint&, OutputCursor&)> putPositionDerivatives;
  Slot<void(const Joint&, OutputCursor&)> putVelocityDerivatives;

  // Ports.
  Slot<void(Joint&, InputCursor&)> kinematicInputs;
  Slot<void(const Joint&, OutputCursor&)> kinematicOutputs;
  Slot<void(Joint&, InputCursor&)> dynamicInputs;
  Slot<void(const Joint&, OutputCursor&)> dynamicOutputs;

  // Stiction.
  Slot<bool(Joint&, InputCursor&)> eventInputs;  ///< true when a coordinate locked or broke away
  Slot<void(const Joint&, InputCursor&, OutputCursor&)> zeroCrossingFunction;
  Slot<bool(const Joint&, int32_t*& modes)> updateModeVector;  ///< true when an entry changed
  Slot<void(Joint&)> unlockAxes;
  Slot<void(Joint&)> setupInitialState;

  // Each of these rewrites JointIndexArrays and adds to the counts.
  Slot<void(Joint&, DofCounts&)> setupMotionArrays;                        ///< initial conditions count as driven
  Slot<void(Joint&, DofCounts&)> correctMotionArrays;                      ///< locked coordinates count as driven
  Slot<void(Joint&, DofCounts&, bool haveActiveRows)> updateMotionArrays;  ///< with rows, locked ones are in no list
  Slot<void(Joint&, DofCounts&)> releaseMotionDrivers;  ///< driven ones count as free, locked ones are in no list

  Slot<bool(const Joint&)> haveMotionDrivers;
  Slot<bool(const Joint&)> icActuated;

  /// Sets `unitRates` to the free velocities that a unit rate of this entry of `freePositions` gives.
  Slot<void(Joint&, int freePosition)> loadArray;

  // Filled exactly when the joint has a quaternion.
  Slot<void(Joint&)> normaliseQuaternion;
  Slot<double(const Joint&)> quaternionError;  ///< |q|² - 1
  /// Writes the error's derivative by the joint's k-th free position to row[k * stride], for the quaternion's four.
  Slot<void(const Joint&, double* row, int stride)> addQuaternionEquations;
};

/// Constraint.methods
struct ConstraintMethodTable {
  // The constraint's own coordinates and axes, after each sweep of the tree.
  Slot<void(Constraint&, bool isMajorTimeStep)> positionParameters;
  Slot<void(Constraint&)> velocityParameters;
  Slot<void(Constraint&)> accelerationParameters;

  Slot<void(Constraint&)> positionEquations;      ///< each row's residual
  Slot<void(Constraint&)> velocityEquations;      ///< its code, Jacobian blocks and velocityRhs
  Slot<void(Constraint&)> accelerationEquations;  ///< those, the blocks' rates and accelerationRhs
  Slot<bool(Constraint&)> testEquations;          ///< true when violated beyond the assembly tolerances

  /// Turns `appliedForces` into loads on the two bodies: stores them as the reaction loads, to which the multipliers'
  /// are added later, and subtracts them from the bodies' `biasForce`.
  Slot<void(Constraint&)> power;
  /// Sets `drivingForces` from the reaction loads.
  Slot<void(Constraint&)> computeTorque;

  // Ports.
  Slot<void(Constraint&, InputCursor&)> kinematicInputs;
  Slot<void(const Constraint&, OutputCursor&)> kinematicOutputs;
  Slot<void(Constraint&, InputCursor&)> dynamicInputs;
  Slot<void(const Constraint&, OutputCursor&)> dynamicOutputs;

  // Stiction, as for a joint.
  Slot<bool(Constraint&, InputCursor&)> eventInputs;
  Slot<void(const Constraint&, InputCursor&, OutputCursor&)> zeroCrossingFunction;
  Slot<bool(const Constraint&, int32_t*& modes)> updateModeVector;
  Slot<void(Constraint&)> unlockAxes;
  Slot<void(Constraint&)> setupInitialState;
  Slot<bool(const Constraint&)> eventTest;  ///< whether it has stiction

  // Which of its own coordinates are free, and which have a row.
  Slot<void(Constraint&)> setupMotionArrays;
  Slot<void(Constraint&)> updateMotionArrays;
  Slot<void(Constraint&)> updateDrivingInfo;
  Slot<void(Constraint&, bool on)> toggleIcEquations;

  Slot<bool(const Constraint&)> haveMotionDrivers;
  Slot<bool(const Constraint&)> icActuated;
};

/// Body.methods
struct BodyMethodTable {
  Slot<void(Link, InputCursor&)> dynamicInputs;
  Slot<void(Link, OutputCursor&)> dynamicOutputs;
  Slot<void(Link, OutputCursor&)> kinematicOutputs;
};

/// How a position solve ends.
enum class Precision {
  Tolerances,  ///< the machine environment's
  Machine,
};

/// The options of `redundant`.
struct RedundancyOptions {
  bool printWarnings = false;
  bool noDriverError = false;
};

/// The numbers of position and of velocity residuals of a trimming machine.
struct TrimWidths {
  int position = 0;
  int velocity = 0;
};

/// Mechanism.methods. Each method is described where it is declared.
struct MechanismMethodTable {
  using Step = Slot<void(Mechanism&)>;
  using InputStep = Slot<void(Mechanism&, const double* const* port)>;
  using OutputStep = Slot<void(Mechanism&, double* out)>;
  using PatternStep = Slot<void(const Mechanism&, int32_t* rowIndices, int32_t* columnStarts)>;

  // Set-up and tear-down.
  Step createEngineJointMethod;
  Step createEngineBodyMethod;
  Step createEngineConstraintMethod;
  Step createKinematicDataMethod;
  Step destroyEngineJointMethod;
  Step destroyEngineBodyMethod;
  Step destroyEngineConstraintMethod;
  Step destroyKinematicDataMethod;
  Step destroyMechanismMethodsMethod;
  LinkRecords* links = nullptr;  ///< the block of every link's records, which createEngineJoint lays out

  // States and ports.
  Slot<void(Mechanism&, bool keepInitialValues)> unpackStateMethod;
  OutputStep updateStateMethod;
  OutputStep updateStateDerivativesMethod;
  InputStep kinematicInputsMethod;
  OutputStep kinematicOutputsMethod;
  InputStep dynamicInputsMethod;
  OutputStep dynamicOutputsMethod;

  // The tree.
  Step positionSweepMethod;
  Step velocitySweepMethod;
  Step dynamicSweepMethod;
  Step externalMethod;
  Step ricattiMethod;
  Slot<void(Mechanism&, bool withReactions)> accelerationMethod;
  Step sweepAccelerationMethod;
  Step scaleQuaternionsMethod;

  // Constraint rows and their matrices.
  Step setVelocityConstraintMethod;
  Step setAccelerationConstraintsMethod;
  Slot<void(Mechanism&, double* out, bool withQuaternions)> positionErrorMethod;
  Slot<void(Mechanism&, double* out, Rows)> velocityErrorMethod;
  Slot<void(Mechanism&, double* out, bool withQuaternions, Rows)> constructJacobianMethod;
  Slot<int(Mechanism&, double* out, int drivenColumns)> velocityJacobianMethod;
  OutputStep transposeJacobianMethod;
  Slot<void(Mechanism&, double* y, const double* x, bool withQuaternions, Rows)> operateJacobianMethod;
  Slot<void(Mechanism&, const double* y, double* z, Rows)> operateReducedJacobianTranspMethod;
  OutputStep generateNormalEquationsMethod;
  Slot<void(Mechanism&, double* out, Rows)> buildMatrixMethod;
  Step lagrangeMethod;
  Slot<void(Mechanism&, const double* multipliers)> reconstructForceMethod;

  // Assembly and projection.
  Slot<DofCounts(Mechanism&)> setupMotionArraysMethod;
  Slot<DofCounts(Mechanism&)> correctMotionArraysMethod;
  Slot<void(Mechanism&, DofCounts, RedundancyOptions)> redundantMethod;
  Slot<void(Mechanism&, bool initial)> assemblyAnalysisMethod;
  Step assemblyCheckMethod;
  Slot<bool(Mechanism&, Precision)> nonlinearSolverMethod;
  Slot<void(Mechanism&, bool check)> projectVelocityMethod;
  Slot<void(Mechanism&, bool check)> projectAccelerationMethod;
  Step stabiliseMethod;

  // Events.
  InputStep eventInputsMethod;
  Step eventHandlerMethod;
  Step initialConsistencyMethod;
  Slot<bool(Mechanism&, int32_t* modes)> updateModeVectorMethod;

  // Kinematics.
  Step isIllegalKinematicMechanismMethod;
  Step kinematicAccelerationMethod;
  Step kinematicLagrangeMethod;

  // Trimming.
  Slot<TrimWidths(Mechanism&)> determineTrimWidthsMethod;
  Slot<void(Mechanism&, double* positionErrors, double* velocityErrors)> outputConstraintsMethod;

  // Linearization.
  PatternStep kinematicIrJcMethod;
  PatternStep dynamicIrJcMethod;
  PatternStep eventIrJcMethod;
  Slot<void(Mechanism&, const double* const* motionPort, const double* const* forcePort, double* values)>
      qvBlock1JacobianMethod;
  OutputStep qvBlock2JacobianMethod;
  OutputStep qvBlock3JacobianMethod;
};

}  // namespace dynacore
