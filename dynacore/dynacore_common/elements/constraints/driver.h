// What the angle, linear and distance drivers share: each moves one quantity from its drawn value by its input.
#pragma once

#include "dynacore/dynacore_common/elements/constraints/creators.h"
#include "dynacore/dynacore_common/elements/constraints/equations/row_writer.h"

namespace dynacore {

struct DriverData : ConstraintData {
  double initialValue = 0;
  // The inputs. They stay zero without an actuator.
  double drivePosition = 0;
  double driveVelocity = 0;
  double driveAcceleration = 0;

  template <int Dim>
  Measure<Dim> drive() const {
    return prescribed<Dim>(drivePosition, driveVelocity, driveAcceleration);
  }
};

// `Engine` is the compiled record of the driver's kind.

template <class Engine>
bool isActuated(const Constraint& constraint) {
  return !engineOf<Engine>(constraint).fixed;
}

template <class Engine>
RowKind driverRowKind(const Constraint& constraint) {
  return {isActuated<Engine>(constraint) ? RowCode::Driven : RowCode::Holonomic};
}

template <class Engine>
void readDrive(Constraint& constraint, InputCursor& in) {
  const double* scale = engineOf<Engine>(constraint).inputScaling1->real;
  DriverData& data = dataOf<DriverData>(constraint);
  data.drivePosition = scale[0] * in.read();
  data.driveVelocity = scale[1] * in.read();
  data.driveAcceleration = scale[2] * in.read();
}

struct DriverPortNames {
  Method haveMotionDrivers;
  Method kinematicInputs;
  Method dynamicOutputs;
};

template <int Dim, class Engine>
void installDriverPorts(Constraint& constraint, const MethodInstaller& install, const DriverPortNames& names,
                        void (*readInputs)(Constraint&, InputCursor&) = readDrive<Engine>) {
  install(constraint.methods->haveMotionDrivers, names.haveMotionDrivers, isActuated<Engine>);
  if (isActuated<Engine>(constraint)) install(constraint.methods->kinematicInputs, names.kinematicInputs, readInputs);
  installReactionOutputs<Dim, Engine>(constraint, install, names.dynamicOutputs);
}

}  // namespace dynacore
