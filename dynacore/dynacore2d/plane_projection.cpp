/*
 * Rewrites a machine's geometry arrays in place so that its motion lies in the x-y plane. The
 * element functions first only collect pairs of a data pointer and a projection in a
 * ProjectionList; `project` then applies them in one pass, using the rotation in `coordTransform`.
 * Collecting first lets arrays shared between elements be turned once, and lets a missing required
 * array be reported before any geometry has changed. Curves come last, because `flattenCurve`
 * needs the frame that this pass has already turned.
 */
#include "dynacore/dynacore2d/plane_projection.h"

#include <algorithm>
#include <functional>

#include "dynacore/dynacore2d/curve_coefficients.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/setup/methods.h"

namespace dynacore {
namespace {

// ---- What is done to each kind of datum ----

using Projection = void (*)(const Matrix3& toPlane, double* datum);

// Sets the height to zero and keeps the rest: (3, 4, 5) becomes (3, 4, 0).
Vector3 flattened(const Vector3& v) { return embed(inDim<2>(v)); }

Vector3 checkedUnitVector(const double* datum) {
  const Vector3 v = Vector3::from(datum);
  // The comparison is negated so that a NaN norm fails it too; testing for `>= 1e-5` would let NaN
  // through.
  if (!(std::abs(norm(v) - 1) < 1e-5)) engineAssert("fabs(norm-1.0)<1e-5", "Presumed unit vector has non-unit norm");
  return v;
}

// Multiplies from the left only: the frame's columns are turned, while the local axes it maps from
// stay as they are.
void projectOrientation(const Matrix3& toPlane, double* datum) { (toPlane * Matrix3::from(datum)).copyTo(datum); }

// Both indices of a tensor refer to the model's axes, so it is turned on both sides. A product on
// one side would in general no longer be symmetric.
void projectTensor(const Matrix3& toPlane, double* datum) {
  (toPlane * Matrix3::from(datum) * transposed(toPlane)).copyTo(datum);
}

void projectPosition(const Matrix3& toPlane, double* datum) { (toPlane * Vector3::from(datum)).copyTo(datum); }

// Unlike `projectInPlaneAxis`, this neither asks for unit length nor restores it, so the vector's
// size within the plane is kept.
void projectInPlaneVector(const Matrix3& toPlane, double* datum) {
  flattened(toPlane * Vector3::from(datum)).copyTo(datum);
}

void projectInPlaneAxis(const Matrix3& toPlane, double* datum) {
  // Losing its height shortens an axis, hence the normalising below: one turned to (0.8, 0, 0.6)
  // ends as (1, 0, 0). An axis exactly along the normal flattens to zero and stays zero, as it has
  // no length to divide by.
  const Vector3 axis = flattened(toPlane * checkedUnitVector(datum));
  (norm(axis) > 0 ? normalised(axis) : axis).copyTo(datum);
}

// Row 2 of `toPlane` is the plane's normal, so the dot product is the z component after turning.
// The x and y components are not computed but set to zero.
void projectNormalVector(const Matrix3& toPlane, double* datum) {
  embed(dot(toPlane.row(2), Vector3::from(datum))).copyTo(datum);
}

void projectNormalAxis(const Matrix3& toPlane, double* datum) {
  // Only the sense of rotation survives: a component of 0.99999 along the normal gives +1 and
  // -0.99999 gives -1. Zero falls to the -1 side.
  embed(dot(toPlane.row(2), checkedUnitVector(datum)) > 0 ? 1.0 : -1.0).copyTo(datum);
}

/// The arrays to be projected. Elements share arrays, and each must be turned only once.
class ProjectionList {
 public:
  void add(const qvArrayRead* array, Projection projection) {
    // Absent arrays are skipped here, so callers can pass optional data without testing it.
    if (isPresent(array)) entries_.push_back({array->real, projection});
  }

  /// For an array that every compiled record has.
  void addRequired(const qvArrayRead* array, Projection projection, const char* condition, const char* message) {
    if (!isPresent(array)) engineAssert(condition, message);
    add(array, projection);
  }

  void project(const Matrix3& toPlane) {
    // Sorting by address puts repeated pointers next to each other, so comparing with the previous
    // one is enough: a, a, b projects a once and b once. An array entered twice must come with the
    // same projection both times, since only one of the entries is applied and the sort does not
    // settle which.
    std::ranges::sort(entries_, std::less{}, &Entry::datum);
    const double* previous = nullptr;
    for (const auto [datum, projection] : entries_) {
      if (datum != std::exchange(previous, datum)) projection(toPlane, datum);
    }
  }

 private:
  struct Entry {
    double* datum;
    Projection projection;
  };
  // Bare pointers into the machine's own arrays, so applying an entry changes the machine
  // directly.
  Buffer<Entry> entries_;
};

// ---- The data of each kind of element ----

/// A BodySensor or a BodyActuator.
template <class Signals>
void addBodySignals(const Signals* signals, const char* missingPoint, ProjectionList& list) {
  for (int i = 0; signals != nullptr && i < signals->n; ++i) {
    list.add(signals->T[i], projectOrientation);
    list.addRequired(signals->pos_0[i], projectPosition, "pos_0 != NULL", missingPoint);
  }
}

void xyTransformBody(const BodyEngine& body, ProjectionList& list) {
  list.add(body.pos_0, projectPosition);
  list.add(body.J_0, projectTensor);
  list.add(body.transform2D, projectOrientation);
  addBodySignals(body.input, "actuator pos_0 should not be NULL", list);
  addBodySignals(body.massinertia, "actuator pos_0 should not be NULL", list);
  addBodySignals(body.sensor, "sensor pos_0 should not be NULL", list);
}

void addSensors(const Sensor* sensor, ProjectionList& list) {
  for (int i = 0; sensor != nullptr && i < sensor->n; ++i) {
    list.add(sensor->T[i], projectOrientation);
    list.addRequired(sensor->transform2D[i], projectOrientation, "transform2D != NULL",
                     "sensor transformation should not be NULL");
  }
}

void addAxes(const GeneralJointEngine& joint, ProjectionList& list) {
  // Counts only the primitives that own an axis. For revolute, some other kind, prismatic, the
  // axes are read from slots 0 and 1, not 0 and 2.
  int nextAxis = 0;
  for (int i = 0; joint.primitives != nullptr && i < joint.primitives->n; ++i) {
    const int kind = joint.primitives->type[i];
    if (kind == PRIMITIVE_REVOLUTE) list.add(joint.axis->subaxis[nextAxis++], projectNormalAxis);
    if (kind == PRIMITIVE_PRISMATIC) list.add(joint.axis->subaxis[nextAxis++], projectInPlaneAxis);
  }
}

void addAxes(const CVConstraintEngine& driver, ProjectionList& list) {
  // Slots 0 and 2 hold the angular vectors, which lie along the normal in a planar machine; 1 and
  // 3 hold the linear ones. They are projected as vectors, not axes, so their size is kept and no
  // unit length is demanded.
  for (const int angular : {0, 2}) list.add(driver.axis->subaxis[angular], projectNormalVector);
  for (const int linear : {1, 3}) list.add(driver.axis->subaxis[linear], projectInPlaneVector);
}

void addAxes(const GearConstraintEngine& gears, ProjectionList& list) {
  list.add(gears.axis1, projectNormalAxis);
  list.add(gears.axis2, projectNormalAxis);
}

// For constraints whose axes are directions in the plane rather than axes of rotation: each keeps
// its heading and loses its height.
void addInPlaneAxes(const AxisRead& axes, ProjectionList& list) {
  for (int i = 0; i < axes.n; ++i) list.add(axes.subaxis[i], projectInPlaneAxis);
}

void addAxes(const ParallelConstraintEngine& parallel, ProjectionList& list) { addInPlaneAxes(*parallel.axis, list); }

void addAxes(const AngleDriverConstraintEngine& driver, ProjectionList& list) { addInPlaneAxes(*driver.axis, list); }

void addAxes(const LinearDriverConstraintEngine& driver, ProjectionList& list) {
  list.add(driver.axis, projectInPlaneAxis);
}

// There is no axis to turn, but `addConstraint` calls `addAxes` for every engine type, so the
// overload has to exist. The end points and sensors are still added there.
void addAxes(const DistanceDriverConstraintEngine& /*driver*/, ProjectionList& /*list*/) {}

/// The curve's frame is the array that its sensors use too, so the curve stays in that frame and turns with it.
void addAxes(const PointCurveConstraintEngine& curve, ProjectionList& list) { list.add(curve.T, projectOrientation); }

void xyTransformGeneralJoint(const Joint& joint, ProjectionList& list) {
  list.add(joint.pos_0, projectPosition);
  list.add(joint.rel_0, projectPosition);
  addAxes(engineOf<GeneralJointEngine>(joint), list);
  addSensors(engineOf<GeneralJointEngine>(joint).sensor, list);
}

template <class Engine>
void addConstraint(const Constraint& constraint, ProjectionList& list) {
  list.add(constraint.pos1_0, projectPosition);
  list.add(constraint.pos2_0, projectPosition);
  addAxes(engineOf<Engine>(constraint), list);
  addSensors(engineOf<Engine>(constraint).sensor, list);
}

/// The constraints that can be planar.
constexpr struct {
  ConstraintCode type;
  Method method;
  void (*add)(const Constraint&, ProjectionList&);
} kConstraintProjections[] = {
    {CONSTRAINT_CONSTANT_VELOCITY, Method::xyTransformCVConstraint, addConstraint<CVConstraintEngine>},
    {CONSTRAINT_GEAR, Method::xyTransformGearConstraint, addConstraint<GearConstraintEngine>},
    {CONSTRAINT_GENERAL, Method::xyTransformGeneralConstraint, addConstraint<GeneralJointEngine>},
    {CONSTRAINT_PARALLEL, Method::xyTransformParallelConstraint, addConstraint<ParallelConstraintEngine>},
    {CONSTRAINT_POINT_CURVE, Method::xyTransformPointCurveConstraint, addConstraint<PointCurveConstraintEngine>},
    {CONSTRAINT_ANGLE_DRIVER, Method::xyTransformAngleDriverConstraint, addConstraint<AngleDriverConstraintEngine>},
    {CONSTRAINT_LINEAR_DRIVER, Method::xyTransformLinearDriverConstraint, addConstraint<LinearDriverConstraintEngine>},
    {CONSTRAINT_DISTANCE_DRIVER, Method::xyTransformDistanceDriverConstraint,
     addConstraint<DistanceDriverConstraintEngine>},
};

/// Takes the height out of a curve whose frame has been projected.
void flattenCurve(const PointCurveConstraintEngine& engine) {
  const Matrix3 frame = matrixOf(engine.T);
  for (int piece = 0; piece < engine.curve->pieces; ++piece) {
    for (int power = 0; power <= kCurveDegree; ++power) {
      const CurveCoefficient coefficient(*engine.curve, piece, power);
      // Coefficients are stored relative to the curve's frame, whose own z axis need not be the
      // normal. Each is therefore taken into the plane's axes, flattened there and taken back.
      // This works only once the frame has been turned, because only then is z the height.
      coefficient.set(transposeTimes(frame, flattened(frame * coefficient.get())));
    }
  }
  engine.curve->dim = 2;
}

}  // namespace

void projectIntoPlane(Mechanism& mechanism) {
  const MethodInstaller methods(mechanism);
  methods.markUsed(Method::xyTransformBody);
  methods.markUsed(Method::xyTransformGeneralJoint);

  // The world body is left out: it is never weighed, and its inertia is an identity matrix that frames share.
  ProjectionList list;
  list.addRequired(mechanism.transform2D, projectOrientation, "mechanism->transform2D != NULL", nullptr);
  for (const Joint& joint : allJoints(mechanism)) xyTransformGeneralJoint(joint, list);
  for (const Link link : movingLinks(mechanism)) xyTransformBody(*link.body.compile, list);
  for (const Constraint& constraint : constraints(mechanism)) {
    for (const auto& kind : kConstraintProjections) {
      // The type is compared first, so `markUsed` is called only for the kind that matches, and
      // its result decides whether the data are added. A constraint whose type is not in the table
      // adds nothing.
      if (kind.type == constraint.type && methods.markUsed(kind.method)) kind.add(constraint, list);
    }
  }

  // Filling the list is the step that allocates. Sorting and turning work in place, so this is the
  // first line that alters the geometry.
  list.project(mechanism.coordTransform->rotation);
  for (const Constraint& constraint : constraints(mechanism)) {
    if (constraint.type == CONSTRAINT_POINT_CURVE) flattenCurve(engineOf<PointCurveConstraintEngine>(constraint));
  }
}

}  // namespace dynacore
