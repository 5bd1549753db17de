// Prescribes how far the follower's attachment point has moved from the base's, along an axis of the world.
#include "dynacore/dynacore_common/elements/constraints/driver.h"
#include "dynacore/dynacore_common/elements/constraints/equations/geometry.h"

namespace dynacore {
namespace {

using Engine = LinearDriverConstraintEngine;

// Gives the constraint one length row. `write` is a template over the pass, so the same expression
// serves whichever `RowWriter` is handed in.
template <int Dim>
struct LinearDriver {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const Engine& engine = engineOf<Engine>(constraint);
    const DriverData& data = dataOf<DriverData>(constraint);
    const Sides<Dim> sides(constraint);
    // `engine.axis` goes through `inWorld` first, so the measure is taken along the axis as seen
    // in the world and not as seen in either body.
    const Measure<Dim> actual = along(sides.inWorld(vectorOf(engine.axis)), sides.separation());
    // The row vanishes when `actual` equals `initialValue` minus the drive. With an initial value
    // of 0.5 and a drive of 0.2 it holds at 0.3, so a growing drive lowers the measured
    // separation.
    rows.length(actual + data.drive<Dim>() - data.initialValue, engine.scale, driverRowKind<Engine>(constraint));
  }
};

}  // namespace

template <int Dim>
void createLinearDriverEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  DriverData& data = createConstraintData<DriverData>(constraint, mechanism, 1);
  // Taken along the same axis that `write` uses, so a drive of zero leaves the row at zero in the
  // drawn pose. Changing the axis in one place only would put a constant error in the row.
  data.initialValue = dot(vectorOf(engineOf<Engine>(constraint).axis), drawnSeparation<Dim>(constraint));

  using enum Method;
  const MethodInstaller install(mechanism);
  installEquations<LinearDriver<Dim>>(
      *constraint.methods, install,
      {testLinearDriverEquations, linearDriverConstraintPositionEquations, linearDriverConstraintVelocityEquations,
       linearDriverConstraintAccelerationEquations});
  installDriverPorts<Dim, Engine>(constraint, install,
                                  {haveLinearDriverConstraintMotionDrivers, linearDriverConstraintKinematicInputs,
                                   linearDriverConstraintDynamicOutputs});
}

template void createLinearDriverEngineConstraint<2>(Constraint&, Mechanism&);
template void createLinearDriverEngineConstraint<3>(Constraint&, Mechanism&);

}  // namespace dynacore
