/*
 * Reads the signals that act on a body and writes those measured on it, for planar machines (Dim
 * 2) and spatial ones (Dim 3). The input side turns loads into the engine's axes and stores them
 * with their actuators, then rebuilds mass, inertia and centre of mass from the compiled body and
 * the added masses. The output side shifts the motion of the link's joint to each sensed point and
 * writes it in the sensor's axes. Entries share one cursor, so they must be handled in list order,
 * each using exactly its own width. The joint's rotation and motion must be up to date before the
 * calls.
 */
#include "dynacore/dynacore_common/elements/body_methods.h"

namespace dynacore {
namespace {

/// Turns the model's world axes into the engine's.
template <int Dim>
Matrix3 modelAxes(const Body& body) {
  return Dim == 2 ? matrixOf(body.compile->transform2D) : Matrix3::identity();
}

/// Reads the signals of one actuator, each with the next of its unit factors.
class ActuatorInput {
 public:
  ActuatorInput(const qvArrayRead* scaling, InputCursor& in)
      : factor_(isPresent(scaling) ? scaling->real : nullptr), in_(in) {}

  template <int N>
  Vector<N> read() {
    // One factor serves a whole read, not one component: an actuator with force and torque uses
    // its first factor for the moment and its second for the force. Without scaling the factor is
    // 1.
    return (factor_ != nullptr ? *factor_++ : 1) * in_.read<N>();
  }

 private:
  const double* factor_;
  InputCursor& in_;
};

template <int Dim>
void readLoads(Link link, const BodyActuator& actuators, InputCursor& in) {
  for (int i = 0; i < actuators.n; ++i) {
    const int type = actuators.actuatorType[i];
    const bool framed = isPresent(actuators.T[i]);
    // A given frame is fixed in the body and turns with it. Without one, the signal is in the
    // model's world axes, whatever the body's rotation.
    const Matrix3 axes = framed ? link.joint.data->rotation * matrixOf(actuators.T[i]) : modelAxes<Dim>(link.body);

    ActuatorInput input(actuators.inputScaling[i], in);
    Load<3> load;
    // The moment is read before the force, which fixes the order of both the signals and their
    // factors.
    if (type == ACTUATE_TORQUE || type == ACTUATE_FORCE_AND_TORQUE) load.moment = axes * input.read<3>();
    if (type == ACTUATE_FORCE || type == ACTUATE_FORCE_AND_TORQUE) load.force = axes * input.read<3>();
    // Entries 0 to 2 hold the moment and 3 to 5 the force.
    load.moment.copyTo(actuators.force[i]->real);
    load.force.copyTo(actuators.force[i]->real + 3);
  }
}

/// The inputs add to the compiled body, never to the previous evaluation's.
template <int Dim>
void readAddedMasses(Link link, const BodyActuator& actuators, InputCursor& in) {
  const BodyEngine& compiled = *link.body.compile;
  BodyData& body = *link.body.data;
  body.mass = scalarOf(compiled.mass);
  body.inertia = matrixOf(compiled.J_0);
  Vector3 firstMoment = body.mass * vectorOf(compiled.pos_0);

  for (int i = 0; i < actuators.n; ++i) {
    const int type = actuators.actuatorType[i];
    ActuatorInput input(actuators.inputScaling[i], in);
    if (type == ACTUATE_MASS || type == ACTUATE_MASS_AND_INERTIA) {
      const double mass = input.read<1>()[0];
      const Vector3 point = vectorOf(actuators.pos_0[i]);
      body.mass += mass;
      firstMoment += mass * point;
      // Parallel-axis term of a point mass about the body's reference point. A mass of 3 at (0, 0,
      // 2) adds 12 about x, 12 about y and nothing about z.
      body.inertia += mass * (dot(point, point) * Matrix3::identity() - outer(point, point));
    }
    if (type == ACTUATE_INERTIA || type == ACTUATE_MASS_AND_INERTIA) {
      // Without a frame the input is in the body's axes.
      const Matrix3 axes = isPresent(actuators.T[i]) ? matrixOf(actuators.T[i]) : modelAxes<Dim>(link.body);
      // The nine signals form a tensor, so the axes are applied from both sides.
      body.inertia += axes * Matrix3::from(input.read<9>().entries) * transposed(axes);
    }
  }

  // A body of mass 2 at x = 0 with 2 added at x = 1 has first moment 2 and total mass 4, so its
  // centre lies at x = 0.5. A total of 0 keeps the compiled position, as there is nothing to
  // divide by.
  body.drawnCentreOfMass = body.mass != 0 ? firstMoment / body.mass : vectorOf(compiled.pos_0);
  // The first value stays in the body's axes; this one is turned with the body's present rotation.
  body.centreOfMass = rotate<Dim>(link.joint.data->rotation, body.drawnCentreOfMass);
}

/// One entry of a body's sensor list.
template <int Dim>
class SensedPoint {
 public:
  SensedPoint(Link link, int entry) : link_(link), sensor_(*link.body.compile->sensor), entry_(entry) {}

  int type() const { return sensor_.sensorType[entry_]; }
  /// The point from the body's reference point.
  Vector3 arm() const { return rotate<Dim>(rotation(), vectorOf(sensor_.pos_0[entry_])); }

  void write(const Vector3& value, OutputCursor& out) const {
    const Vector3 scaled = sensor_.outputScaling[entry_] * value;
    if (isPresent(frame())) {
      // Taken from right to left: out of the engine's axes into the body's, then into the sensor's
      // frame.
      out.write(transposeTimes(matrixOf(frame()), transposeTimes(rotation(), scaled)));
    } else {
      // Without a frame the value is reported in the model's world axes, which in a spatial
      // machine are the engine's own.
      out.write(Dim == 2 ? transposeTimes(modelAxes<Dim>(link_.body), scaled) : scaled);
    }
  }

  /// An orientation sensor has no frame when it is to report in its own axes.
  void writeOrientation(OutputCursor& out) const {
    // Seen from its own axes a body is never turned, hence the identity.
    if (!isPresent(frame())) return out.write(Matrix3::identity());
    const Matrix3 orientation = rotation() * matrixOf(frame());
    out.write(Dim == 2 ? transposed(modelAxes<Dim>(link_.body)) * orientation : orientation);
  }

 private:
  const Matrix3& rotation() const { return link_.joint.data->rotation; }
  const qvArrayRead* frame() const { return sensor_.T[entry_]; }

  Link link_;
  const BodySensor& sensor_;
  int entry_;
};

}  // namespace

template <int Dim>
void bodyDynamicInputs(Link link, InputCursor& in) {
  const BodyEngine& compiled = *link.body.compile;
  // Loads come before added masses on the shared cursor, so the host's signals must lie in that
  // order.
  if (compiled.input != nullptr) readLoads<Dim>(link, *compiled.input, in);
  if (compiled.massinertia != nullptr && compiled.massinertia->n > 0) {
    readAddedMasses<Dim>(link, *compiled.massinertia, in);
  }
}

template <int Dim>
void bodyKinematicOutputs(Link link, OutputCursor& out) {
  const Motion<3>& twist = link.joint.algebra->bodyTwist;
  for (int entry = 0; entry < link.body.compile->sensor->n; ++entry) {
    const SensedPoint<Dim> point(link, entry);
    // Acceleration sensors write nothing here. They are left to bodyDynamicOutputs, as
    // accelerations are known only after the dynamic solve.
    switch (point.type()) {
      case SENSE_ORIENTATION: point.writeOrientation(out); break;
      case SENSE_POSITION: point.write(link.joint.data->referencePoint() + point.arm(), out); break;
      case SENSE_VELOCITY: point.write(shiftMotion(point.arm(), twist).linear, out); break;
      case SENSE_ANGULAR_VELOCITY: point.write(twist.angular, out); break;
      default: break;
    }
  }
}

template <int Dim>
void bodyDynamicOutputs(Link link, OutputCursor& out) {
  const Vector3& omega = link.joint.algebra->bodyTwist.angular;
  const Motion<3>& acceleration = link.joint.algebra->bodyAcceleration;
  for (int entry = 0; entry < link.body.compile->sensor->n; ++entry) {
    const SensedPoint<Dim> point(link, entry);
    if (point.type() == SENSE_ANGULAR_ACCELERATION) point.write(acceleration.angular, out);
    if (point.type() == SENSE_ACCELERATION) {
      const Vector3 arm = point.arm();
      // The last term is the centripetal part, which shiftMotion does not supply: at 2 rad/s about
      // z, a point 3 along x gets -12 along x.
      point.write(shiftMotion(arm, acceleration).linear + cross(omega, cross(omega, arm)), out);
    }
  }
}

// The templates are defined in this source file, so both dimensions have to be instantiated here
// for other files to link to them.
template void bodyDynamicInputs<2>(Link, InputCursor&);
template void bodyDynamicInputs<3>(Link, InputCursor&);
template void bodyKinematicOutputs<2>(Link, OutputCursor&);
template void bodyKinematicOutputs<3>(Link, OutputCursor&);
template void bodyDynamicOutputs<2>(Link, OutputCursor&);
template void bodyDynamicOutputs<3>(Link, OutputCursor&);

}  // namespace dynacore
