/* The compiled mechanism: what `mechanical` builds, `dynacore` runs and generated code reproduces.
 *
 * This header is valid C and C++. Field order is part of the interface, because the code generator's schema walks the
 * records by it. Values are SI, matrices column-major, and every vector is given in world axes at the drawn pose, which
 * is what "body axes" means for each body from then on. A count always precedes the arrays that it counts. */
#pragma once

#include <stdint.h>

/* An engine slot is null when the record is handed over and belongs to the engine, which alone knows its type. */
#ifdef __cplusplus
namespace dynacore {
struct BodyData;
struct BodyMethodTable;
struct ConstraintData;
struct ConstraintForces;
struct ConstraintMethodTable;
struct ConstraintVectors;
struct CoordTransform;
struct JointAlgebra;
struct JointCoordinateCounts;
struct JointForces;
struct JointIndexArrays;
struct JointKinematics;
struct JointMethodTable;
struct KinematicData;
struct LinearizationData;
struct MechanismMethodTable;
struct MotionArrays;
}  // namespace dynacore
#define ENGINE_SLOT(Type) dynacore::Type*
#else
#define ENGINE_SLOT(Type) void*
#endif

/* ---- Codes ---- */

/* NameArrayRead.type */
enum PrimitiveCode { PRIMITIVE_WELD = 1, PRIMITIVE_REVOLUTE = 2, PRIMITIVE_PRISMATIC = 3, PRIMITIVE_SPHERICAL = 4 };

/* eventList: whether a stiction actuator is attached to a primitive. */
enum EventCode { EVENT_STICTION = 2, EVENT_NONE = 5 };

/* poweredList and icpoweredList. A weld is always driven; in icpoweredList "driven" means "has initial conditions". */
enum PoweredCode { POWERED_DRIVEN = 3, POWERED_FREE = 6, POWERED_FORCE = 7 };

/* Sensor.sensorType and BodySensor.sensorType */
enum SensorCode {
  SENSE_ORIENTATION = 1,
  SENSE_FORCE = 2, /* no block produces it */
  SENSE_COMPUTED_LOAD = 3,
  SENSE_POSITION = 8,
  SENSE_VELOCITY = 9,
  SENSE_EFFECTIVE_FORCE = 10, /* no block produces it */
  SENSE_ACCELERATION = 11,
  SENSE_ANGULAR_VELOCITY = 12,
  SENSE_ANGULAR_ACCELERATION = 13,
  SENSE_REACTION_FORCE = 14,
  SENSE_REACTION_MOMENT = 15
};

/* Sensor.sensedSide. The engine takes anything but SIDE_BASE for the follower. */
enum SensedSideCode { SIDE_BASE = 1, SIDE_FOLLOWER = 2 };

/* BodyActuator.actuatorType */
enum BodyActuatorCode {
  ACTUATE_FORCE = 2,
  ACTUATE_TORQUE = 3,
  ACTUATE_FORCE_AND_TORQUE = 4,
  ACTUATE_MASS = 5,
  ACTUATE_INERTIA = 6,
  ACTUATE_MASS_AND_INERTIA = 7
};

/* Joint.type, with the record that Joint.compile then points to. */
enum JointCode {
  UNKNOWNJOINTTYPE = 0,
  JOINT_SCREW = 1,              /* ScrewJointEngine */
  JOINT_GENERAL = 2,            /* GeneralJointEngine */
  JOINT_REVOLUTE_REVOLUTE = 3,  /* RevoluteRevoluteJointEngine */
  JOINT_REVOLUTE_SPHERICAL = 4, /* RevoluteSphericalJointEngine */
  JOINT_SPHERICAL_SPHERICAL = 5 /* SphericalSphericalJointEngine */
};

/* Constraint.type, with the record that Constraint.compile then points to. */
enum ConstraintCode {
  CONSTRAINT_CONSTANT_VELOCITY = 1,       /* CVConstraintEngine */
  CONSTRAINT_GEAR = 2,                    /* GearConstraintEngine */
  CONSTRAINT_SCREW = 3,                   /* ScrewJointEngine */
  CONSTRAINT_GENERAL = 4,                 /* GeneralJointEngine */
  CONSTRAINT_PARALLEL = 5,                /* ParallelConstraintEngine */
  CONSTRAINT_POINT_CURVE = 6,             /* PointCurveConstraintEngine */
  CONSTRAINT_ANGLE_DRIVER = 7,            /* AngleDriverConstraintEngine */
  CONSTRAINT_LINEAR_DRIVER = 8,           /* LinearDriverConstraintEngine */
  CONSTRAINT_DISTANCE_DRIVER = 9,         /* DistanceDriverConstraintEngine */
  CONSTRAINT_DISASSEMBLED_WELD = 10,      /* DisassembledConstraintEngine; no block produces it */
  CONSTRAINT_REVOLUTE_REVOLUTE = 11,      /* RevoluteRevoluteJointEngine */
  CONSTRAINT_REVOLUTE_SPHERICAL = 12,     /* RevoluteSphericalJointEngine */
  CONSTRAINT_SPHERICAL_SPHERICAL = 13,    /* SphericalSphericalJointEngine */
  CONSTRAINT_DISASSEMBLED_REVOLUTE = 14,  /* DisassembledConstraintEngine */
  CONSTRAINT_DISASSEMBLED_CYLINDRIC = 15, /* DisassembledConstraintEngine */
  CONSTRAINT_DISASSEMBLED_PRISMATIC = 16, /* DisassembledConstraintEngine */
  CONSTRAINT_DISASSEMBLED_SPHERICAL = 17  /* DisassembledSphConstraintEngine */
};

/* MachineData.mode. The compiler stores inverse dynamics as forward dynamics without states. */
enum AnalysisCode {
  ANALYSIS_TRIMMING = 1,
  ANALYSIS_FORWARD_DYNAMICS = 2,
  ANALYSIS_KINEMATICS = 3,
  ANALYSIS_INVERSE_DYNAMICS = 4
};

/* MachineData.solve */
enum SolverCode { SOLVER_STABILIZING = 1, SOLVER_TOLERANCING = 2, SOLVER_MACHINE_PRECISION = 3 };

/* Bits of Mechanism.allowedSimulationDimensions */
enum DimensionBit { DIMENSION_2D = 4, DIMENSION_3D = 8 };

/* ---- Arrays ---- */

/* A counted array of doubles. Tunable values point into Mechanism.runtimeData. An absent value, such as the frame of a
 * sensor that reports in world axes, is a record whose `real` is null. */
typedef struct qvArrayRead {
  uint8_t iszero;
  int32_t type; /* shape: 0 one value, 1 three, 2 four, 3 a 3x3 matrix, 4 a row */
  int32_t n;
  double* real;
} qvArrayRead;

typedef struct AxisRead {
  int32_t n;
  qvArrayRead** subaxis;
} AxisRead;

typedef struct NameArrayRead {
  int32_t n;
  int32_t* type; /* PrimitiveCode */
} NameArrayRead;

typedef struct IndexArrayRead {
  int32_t n;
  int32_t* index;
} IndexArrayRead;

/* ---- Sensors and actuators, as parallel arrays with one entry for each signal ---- */

/* Of a joint or a constraint. */
typedef struct Sensor {
  int32_t n;
  qvArrayRead** T; /* axes of the output; absent for world axes */
  double* outputScaling;
  int32_t* primitive;  /* null for a constraint that has no primitives */
  int32_t* sensorType; /* SensorCode */
  int32_t* sensedSide; /* SensedSideCode */
  qvArrayRead** transform2D;
} Sensor;

typedef struct BodySensor {
  int32_t n;
  int32_t* sensorType; /* SensorCode */
  qvArrayRead** pos_0; /* from the body's reference point */
  qvArrayRead** T;
  double* outputScaling;
} BodySensor;

typedef struct BodyActuator {
  int32_t n;
  int32_t* actuatorType; /* BodyActuatorCode */
  qvArrayRead** pos_0;   /* from the body's reference point */
  qvArrayRead** force;   /* where the engine keeps the latest input */
  qvArrayRead** T;
  qvArrayRead** inputScaling;
} BodyActuator;

/* ---- Joints. Each kind's record serves the tree joint and the cut joint alike. ---- */

/* A joint made of primitives. The lists have one entry for each primitive unless noted. */
typedef struct GeneralJointEngine {
  double scale; /* weight of a cut joint's translational rows */
  uint8_t linkAxesForEvents;
  AxisRead* axis; /* one for each revolute or prismatic primitive; null without any */
  qvArrayRead* lockTolerance;
  qvArrayRead* inboardT;
  qvArrayRead* outboardT;
  NameArrayRead* primitives;
  IndexArrayRead* eventList;     /* EventCode */
  IndexArrayRead* poweredList;   /* PoweredCode */
  IndexArrayRead* icpoweredList; /* PoweredCode */
  qvArrayRead* icposition;
  qvArrayRead* icvelocity;
  qvArrayRead* inputScaling1; /* unit factors of the kinematic, ... */
  qvArrayRead* inputScaling2; /* ... the dynamic ... */
  qvArrayRead* inputScaling3; /* ... and the event block's inputs, in signal order */
  Sensor* sensor;
} GeneralJointEngine;

typedef struct ScrewJointEngine {
  double scale;
  uint8_t event;      /* a stiction actuator is attached */
  qvArrayRead* pitch; /* travel per radian */
  AxisRead* axis;
  qvArrayRead* lockTolerance;
  int32_t poweredList;   /* PoweredCode */
  int32_t icpoweredList; /* PoweredCode */
  qvArrayRead* icposition;
  qvArrayRead* icvelocity;
  qvArrayRead* inputScaling1;
  qvArrayRead* inputScaling2;
  qvArrayRead* inputScaling3;
  Sensor* sensor;
} ScrewJointEngine;

typedef struct RevoluteRevoluteJointEngine {
  uint8_t isReversed;
  double scale;
  qvArrayRead* length;
  AxisRead* axis;
  Sensor* sensor;
} RevoluteRevoluteJointEngine;

typedef struct RevoluteSphericalJointEngine {
  uint8_t flip; /* the spherical end comes first */
  double scale;
  qvArrayRead* length;
  AxisRead* axis;
  qvArrayRead* inboardT;
  qvArrayRead* outboardT;
  Sensor* sensor;
} RevoluteSphericalJointEngine;

typedef struct SphericalSphericalJointEngine {
  qvArrayRead* length;
  double scale;
  qvArrayRead* inboardT;
  qvArrayRead* outboardT;
  Sensor* sensor;
} SphericalSphericalJointEngine;

/* A joint of the spanning tree. Its outboard point is the reference point of the body that it carries. */
typedef struct Joint {
  uint16_t* table;    /* engine slot: Mechanism.table */
  uint8_t isReversed; /* the tree runs from the block's follower to its base */
  const char* blockName;
  qvArrayRead* pos_0; /* the inboard point */
  qvArrayRead* rel_0; /* from the inboard to the outboard point */
  int32_t type;       /* JointCode */
  void* compile;
  ENGINE_SLOT(JointCoordinateCounts) info;
  ENGINE_SLOT(JointKinematics) data;
  ENGINE_SLOT(JointForces) input;
  ENGINE_SLOT(JointIndexArrays) pointer;
  ENGINE_SLOT(JointMethodTable) methods;
  ENGINE_SLOT(JointAlgebra) algebra;
  struct Joint* pred; /* the world weld is its own predecessor */
} Joint;

/* ---- Bodies ---- */

typedef struct BodyEngine {
  qvArrayRead* J_0;   /* inertia about the reference point */
  qvArrayRead* pos_0; /* the centre of mass, from the reference point */
  qvArrayRead* mass;
  BodySensor* sensor;
  BodyActuator* input;
  BodyActuator* massinertia;
  qvArrayRead* transform2D;
} BodyEngine;

typedef struct Body {
  const char* blockName;
  ENGINE_SLOT(BodyData) data;
  ENGINE_SLOT(BodyMethodTable) methods;
  BodyEngine* compile;
  struct Body* pred; /* the world body is its own predecessor */
} Body;

/* ---- Constraints and drivers ---- */

/* A piecewise cubic curve. On piece k, x = ((Xa[k] h + Xb[k]) h + Xc[k]) h + Xd[k] with h = s - breaks[k]. */
typedef struct qvSpline {
  int32_t nbreaks;
  int32_t pieces;
  int32_t dim;
  uint8_t periodic;
  double* breaks; /* ascending from 0 to 1 */
  double *Xa, *Xb, *Xc, *Xd;
  double *Ya, *Yb, *Yc, *Yd;
  double *Za, *Zb, *Zc, *Zd;
} qvSpline;

typedef struct PointCurveConstraintEngine {
  uint8_t periodic;
  uint8_t canExtrapolate;
  double scale;
  qvArrayRead* T; /* the curve's axes in the follower body */
  qvSpline* curve;
  Sensor* sensor;
} PointCurveConstraintEngine;

/* The two walks lead along revolute joints from each gear to a body that they share. */
typedef struct GearConstraintEngine {
  int32_t nWalk1;
  int32_t nWalk2;
  int32_t* sign1;
  int32_t* sign2;
  uint8_t foundHolonomicWalkPath;
  double scale;
  qvArrayRead* radius1;
  qvArrayRead* radius2;
  qvArrayRead* axis1;
  qvArrayRead* axis2;
  Joint** joint1;
  Joint** joint2;
  Sensor* sensor;
} GearConstraintEngine;

typedef struct LinearDriverConstraintEngine {
  uint8_t fixed; /* no actuator is attached */
  double scale;
  Sensor* sensor;
  int32_t type;
  qvArrayRead* axis;
  qvArrayRead* inputScaling1;
} LinearDriverConstraintEngine;

typedef struct DistanceDriverConstraintEngine {
  uint8_t fixed;
  double scale;
  Sensor* sensor;
  qvArrayRead* inputScaling1;
} DistanceDriverConstraintEngine;

typedef struct AngleDriverConstraintEngine {
  uint8_t fixed;
  AxisRead* axis;
  Sensor* sensor;
  qvArrayRead* inputScaling1;
} AngleDriverConstraintEngine;

typedef struct ParallelConstraintEngine {
  AxisRead* axis;
  Sensor* sensor;
} ParallelConstraintEngine;

typedef struct CVConstraintEngine {
  uint8_t fixed;
  uint8_t linearBaseAxisFixedOnBody;
  uint8_t angularBaseAxisFixedOnBody;
  uint8_t linearFollowerAxisFixedOnBody;
  uint8_t angularFollowerAxisFixedOnBody;
  AxisRead* axis; /* angular base, linear base, angular follower, linear follower */
  Sensor* sensor;
  qvArrayRead* inputScaling1;
} CVConstraintEngine;

typedef struct DisassembledConstraintEngine {
  AxisRead* axis; /* the base's axis, then the follower's; a weld has two of each */
  double scale;
} DisassembledConstraintEngine;

typedef struct DisassembledSphConstraintEngine {
  double scale;
} DisassembledSphConstraintEngine;

/* A constraint, a driver or a cut joint. Side 1 is the base, side 2 the follower. */
typedef struct Constraint {
  uint16_t* table; /* engine slot: Mechanism.table */
  Joint* joint1;   /* the tree joint that carries each side's body */
  Joint* joint2;
  qvArrayRead* pos1_0; /* each side's attachment point, from its body's reference point */
  qvArrayRead* pos2_0;
  const char* blockName;
  ENGINE_SLOT(ConstraintData) data;
  int32_t type; /* ConstraintCode */
  void* compile;
  ENGINE_SLOT(ConstraintForces) input;
  ENGINE_SLOT(ConstraintVectors) locate;
  ENGINE_SLOT(ConstraintMethodTable) methods;
  ENGINE_SLOT(MotionArrays) equation;
} Constraint;

/* ---- The tree ---- */

/* A chain of bodies, outermost first; joint[i] carries body[i]. */
typedef struct Branch {
  int32_t njoints;
  Body** body;
  Joint** joint;
  struct Branch* pred; /* the root branch is its own parent */
} Branch;

/* The children of a trunk branch. */
typedef struct Connect {
  int32_t n;
  Branch** branch;
} Connect;

/* The branches without children (leaves) and with children (trunks), each in the order of Mechanism.branch. */
typedef struct Recursion {
  int32_t nLeafBranches;
  int32_t nTrunkBranches;
  Branch** leaf;
  Branch** trunk;
  Connect** trunkConnectors;
} Recursion;

/* ---- The machine ---- */

/* Engine blocks 1, 2 and 3 are the kinematic, the dynamic and the event block. */
typedef struct MachineData {
  int32_t numModes;
  int32_t numZcFunctions;
  int32_t numBlock1States;
  int32_t numBlock1Inputs;
  int32_t numBlock1Outputs;
  int32_t numBlock2Inputs;
  int32_t numBlock2Outputs;
  int32_t numBlock3Inputs;
  uint8_t haveEvents;
  uint8_t haveForceSensors;
  uint8_t haveMotionDrivers; /* always false */
  uint8_t haveVelocitySensors;
  uint8_t detectSingularities;
  uint8_t haveAccelerationSensors;
  uint8_t haveEffectiveForceSensors;
  uint8_t haveConstraintForceSensors;
  double rTol;
  double aTol;
  double sqrtEps;
  double linearAssemblyTolerance;
  double angularAssemblyTolerance;
  const char* system;   /* full name of the root ground */
  void* machine;        /* the compiler's own object; opaque to the engine */
  qvArrayRead* gravity; /* written by the engine from its input */
  Recursion* recurse;
  int32_t mode;  /* AnalysisCode */
  int32_t solve; /* SolverCode */
  uint8_t linFixedPerturbation;
  double linPerturbationSize;
} MachineData;

typedef struct WarningFlags {
  uint8_t warnOnRedundantConstraints;
  uint8_t warnOnUnstableNumberOfConstraints;
} WarningFlags;

typedef struct Mechanism {
  int32_t nbranches;
  int32_t nconstraints;
  uint8_t engineData; /* the engine's state exists */
  struct EngineErrorRecord* engineError;
  uint8_t generatingCode;
  void (*destroyEngine)(struct Mechanism* mechanism);
  double time;
  uint8_t isMajorTimeStep;
  double* state;   /* the kinematic block's state vector */
  uint16_t* table; /* engine slot: which method identifiers are in use */
  ENGINE_SLOT(MechanismMethodTable) methods;
  Branch** branch; /* children before their parents; the last holds the world body and its weld */
  Constraint** constraint;
  MachineData* data;
  ENGINE_SLOT(KinematicData) kdata;
  ENGINE_SLOT(LinearizationData) ldata;
  int32_t nruntimeData;
  double* runtimeData;                 /* every tunable value of the records above, packed */
  int32_t allowedSimulationDimensions; /* DimensionBit set; the engine leaves the one that it chose */
  uint8_t echoSimulationDimension;
  ENGINE_SLOT(CoordTransform) coordTransform;
  qvArrayRead* transform2D;
  WarningFlags* warningFlags;

  /* The code generator's schema ends here. Generated code sets mapRuntimeData and leaves the rest zero. */
  uint8_t (*mapRuntimeData)(struct Mechanism* mechanism, const double* input, char* msg, uint32_t msg_size);
  void (*errorCallback)(struct Mechanism* mechanism);
  const struct MechanismAllocator* allocator;
  struct VisualizationHooks* visualizationHooks;
  int32_t nruntimeParameters;
  double* runtimeParameters; /* the blocks' tunable parameters, from which runtimeData is computed */
  void* reserved[2];
  uint8_t (*codeGenCallback)(int32_t modelId, char* errorText, int32_t errorTextSize);
  const char* codeGenID; /* the machine key */
} Mechanism;

#undef ENGINE_SLOT
