// Prescribes the angle between an axis of the base and an axis of the follower.
#include "dynacore/dynacore_common/elements/constraints/driver.h"
#include "dynacore/dynacore_common/elements/constraints/equations/geometry.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

using Engine = AngleDriverConstraintEngine;

template <int Dim>
struct AngleDriver {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const DriverData& data = dataOf<DriverData>(constraint);
    const Measure<Dim> angle = data.drive<Dim>() + data.initialValue;
    // The row divides by this sine, so a zero has to stop here before it makes the row infinite or
    // not a number.
    if (std::sin(angle.value()) == 0) {
      throw setErrorMsg(
          "Error originates in Mechanical block %s. The two axes in this angle driver are aligned, within tolerance. "
          "Motion is singular. Angle between these axes cannot be zero.",
          {constraint.blockName});
    }

    const AxisRead* axes = engineOf<Engine>(constraint).axis;
    const Sides<Dim> sides(constraint);
    const Measure<Dim> actual = cosine(sides.onBase(axisOf(axes, 0)), sides.onFollower(axisOf(axes, 1)));
    // Near the goal the cosine changes by sin(angle) per radian, so the division leaves about
    // minus the angle error in radians, whatever the goal. For a goal of 30 degrees and an actual
    // 31, it is (0.85717 - 0.86603) / 0.5 = -0.0177, where one degree is 0.01745 rad.
    rows.angle((actual - cos(angle)) / sin(angle), driverRowKind<Engine>(constraint));
  }
};

}  // namespace

template <int Dim>
void createAngleDriverEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  DriverData& data = createConstraintData<DriverData>(constraint, mechanism, 1);
  const Vector3 baseAxis = axisOf(engineOf<Engine>(constraint).axis, 0);
  const Vector3 followerAxis = axisOf(engineOf<Engine>(constraint).axis, 1);
  // For unit axes this norm is the sine of their angle, so it catches axes that point the same way
  // and opposite ways alike.
  if (norm(cross(baseAxis, followerAxis)) < mechanism.data->angularAssemblyTolerance) {
    throw setErrorMsg(
        "Error originates in Mechanical block %s. The two body axes in this angle driver are aligned, within "
        "tolerance. Motion is singular. Angle between these body axes cannot be zero.",
        {constraint.blockName});
  }
  // The goal is this angle plus the drive, so a zero drive holds the axes as drawn. Drawn at 1.2
  // rad with a drive of 0.1, the goal is 1.3.
  data.initialValue = std::acos(dot(baseAxis, followerAxis));

  using enum Method;
  const MethodInstaller install(mechanism);
  installEquations<AngleDriver<Dim>>(
      *constraint.methods, install,
      {testAngleDriverEquations, angleDriverConstraintPositionEquations, angleDriverConstraintVelocityEquations,
       angleDriverConstraintAccelerationEquations});
  installDriverPorts<Dim, Engine>(constraint, install,
                                  {haveAngleDriverConstraintMotionDrivers, angleDriverConstraintKinematicInputs,
                                   angleDriverConstraintDynamicOutputs});
}

// The header only declares this template, so the table of creators links against these two
// instances.
template void createAngleDriverEngineConstraint<2>(Constraint&, Mechanism&);
template void createAngleDriverEngineConstraint<3>(Constraint&, Mechanism&);

}  // namespace dynacore
