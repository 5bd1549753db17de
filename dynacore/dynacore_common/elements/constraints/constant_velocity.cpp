// Ties the two bodies' velocities, taken along four axes, to each other or to an input. It has no position row.
#include "dynacore/dynacore_common/elements/constraints/driver.h"
#include "dynacore/dynacore_common/elements/constraints/equations/geometry.h"

namespace dynacore {
namespace {

using Engine = CVConstraintEngine;

/// The order of the compiled axes.
enum AxisPlace { kAngularBase, kLinearBase, kAngularFollower, kLinearFollower };

/// In a planar machine the angular axes are normal to the plane and the linear ones lie in it, so this serves both.
struct ConstantVelocity {
  // Fills one row of velocity coefficients: an angular and a linear axis for each body, then the
  // drive velocity. The rates are the time derivatives of the same entries, which the acceleration
  // equation needs because an axis fixed on a body turns with it. No position value is set, as
  // only velocity and acceleration equations are installed.
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const Engine& engine = engineOf<Engine>(constraint);
    const Sides<3> sides(constraint);
    const auto axis = [&](AxisPlace place, bool fixedOnBody) {
      const Vector3 drawn = axisOf(engine.axis, place);
      if (!fixedOnBody) return sides.inWorld(drawn).vector;
      // Relies on the order of AxisPlace: places 0 and 1 belong to the base, 2 and 3 to the
      // follower. The linear base axis is 1, below kAngularFollower = 2, so it takes the base's
      // side.
      return place < kAngularFollower ? sides.onBase(drawn).vector : sides.onFollower(drawn).vector;
    };
    const Rated<Vector3> angular1 = axis(kAngularBase, engine.angularBaseAxisFixedOnBody);
    const Rated<Vector3> linear1 = axis(kLinearBase, engine.linearBaseAxisFixedOnBody);
    const Rated<Vector3> angular2 = axis(kAngularFollower, engine.angularFollowerAxisFixedOnBody);
    const Rated<Vector3> linear2 = axis(kLinearFollower, engine.linearFollowerAxisFixedOnBody);

    const DriverData& data = dataOf<DriverData>(constraint);
    Measure<3> row;
    row.slopes.value = {{angular1.value, linear1.value}, {angular2.value, linear2.value}, data.driveVelocity};
    row.slopes.rate = {{angular1.rate, linear1.rate}, {angular2.rate, linear2.rate}, data.driveAcceleration};
    rows.store(row, {engine.fixed ? RowCode::Nonholonomic : RowCode::VelocityDriven});
  }
};

// Takes two signals, velocity first and then acceleration, each with its own scale. Both reads
// share one cursor, so they must stay in this order. With a velocity scale of 0.5, a signal of 4
// gives a drive velocity of 2.
void readVelocityDrive(Constraint& constraint, InputCursor& in) {
  const double* scale = engineOf<Engine>(constraint).inputScaling1->real;
  DriverData& data = dataOf<DriverData>(constraint);
  data.driveVelocity = scale[0] * in.read();
  data.driveAcceleration = scale[1] * in.read();
}

}  // namespace

// Dim reaches the driver ports alone; the equations are the same three-dimensional row in both
// instances.
template <int Dim>
void createConstantVelocityEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  createConstraintData<DriverData>(constraint, mechanism, 1);

  using enum Method;
  const MethodInstaller install(mechanism);
  ConstraintMethodTable& methods = *constraint.methods;
  install(methods.velocityEquations, cvConstraintVelocityEquations, runPass<ConstantVelocity, Pass::Velocity>);
  install(methods.accelerationEquations, cvConstraintAccelerationEquations,
          runPass<ConstantVelocity, Pass::Acceleration>);
  installDriverPorts<Dim, Engine>(constraint, install,
                                  {haveCVDriverConstraintMotionDrivers, constantVelocityDriverConstraintKinematicInputs,
                                   cvConstraintDynamicOutputs},
                                  readVelocityDrive);
}

template void createConstantVelocityEngineConstraint<2>(Constraint&, Mechanism&);
template void createConstantVelocityEngineConstraint<3>(Constraint&, Mechanism&);

}  // namespace dynacore
