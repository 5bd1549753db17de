// Prescribes the distance between the two attachment points.
#include "dynacore/dynacore_common/elements/constraints/driver.h"
#include "dynacore/dynacore_common/elements/constraints/equations/geometry.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

using Engine = DistanceDriverConstraintEngine;

// Holds one row at zero: the current distance minus the drawn distance plus the input.
template <int Dim>
struct DistanceDriver {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const DriverData& data = dataOf<DriverData>(constraint);
    // The drawn distance shifts only the value, so rates come from the input alone. Drawn at 3, an
    // input of -1 asks for 2, and -4 asks for -1, which the position pass rejects.
    const Measure<Dim> wanted = data.drive<Dim>() + data.initialValue;
    const Measure<Dim> actual = distance(Sides<Dim>(constraint).separation());
    // The slopes follow the unit vector along the separation, which a zero distance leaves
    // undefined. The test pass raises neither error.
    if ((P == Pass::Position && wanted.value() < 0) || (needsSlopes(P) && actual.value() == 0)) {
      throw setErrorMsg(
          "Error originates in Mechanical block %s. Distance between two CS origins cannot be negative. Check distance "
          "driver input signal for positivity. Verify that all drivers are consistent with allowed motions.",
          {constraint.blockName});
    }
    // The stored row is scaled, but the test compares the unscaled error with the tolerance.
    rows.length(actual - wanted, engineOf<Engine>(constraint).scale, driverRowKind<Engine>(constraint));
  }
};

}  // namespace

template <int Dim>
void createDistanceDriverEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  // A drawn offset of (3, 4, 12) gives 5 in the plane and 13 in space.
  createConstraintData<DriverData>(constraint, mechanism, 1).initialValue = norm(drawnSeparation<Dim>(constraint));

  using enum Method;
  const MethodInstaller install(mechanism);
  installEquations<DistanceDriver<Dim>>(
      *constraint.methods, install,
      {testDistanceDriverEquations, distanceDriverConstraintPositionEquations,
       distanceDriverConstraintVelocityEquations, distanceDriverConstraintAccelerationEquations});
  // Without an actuator no input reader is installed, so the row keeps the drawn distance.
  installDriverPorts<Dim, Engine>(constraint, install,
                                  {haveDistanceDriverConstraintMotionDrivers, distanceDriverConstraintKinematicInputs,
                                   distanceDriverConstraintDynamicOutputs});
}

template void createDistanceDriverEngineConstraint<2>(Constraint&, Mechanism&);
template void createDistanceDriverEngineConstraint<3>(Constraint&, Mechanism&);

}  // namespace dynacore
