// Which machines can be analysed kinematically.
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/kinematics/kinematics.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {
namespace {

// Looks for a row with no counterpart at position level. One is enough: `isDetermined` weighs rows
// against free positions, and a row that binds velocities alone would be counted there without
// fixing a position.
bool hasNonholonomicRows(const Mechanism& mechanism) {
  bool found = false;
  forEachRow(mechanism, Rows::InUse,
             [&](const Constraint&, const ConstraintRow& row) { found |= !constrainsPosition(row.code); });
  return found;
}

/// Whether there are free positions, and exactly as many rows to determine them.
bool isDetermined(const Mechanism& mechanism) {
  const int free = countFreePositionCoordinates(mechanism);
  // Without the test for zero, a machine with nothing free and no rows would pass as 0 == 0.
  // Quaternion rows count too, because a quaternion holds four positions for three rotations: 7
  // free positions with one quaternion row need 6 active rows, and 5 or 7 fail.
  return free > 0 && free == countRows(mechanism, Rows::Active) + mechanism.kdata->numQuaternionRows;
}

bool hasInitialConditions(const Mechanism& mechanism) {
  bool found = false;
  for (const Joint& joint : allJoints(mechanism)) found |= joint.methods->icActuated(joint);
  for (const Constraint& constraint : constraints(mechanism)) found |= constraint.methods->icActuated(constraint);
  return found;
}

}  // namespace

void isIllegalKinematicMechanism(Mechanism& mechanism) {
  if (mechanism.kdata->illegalMechanismChecked) return;
  if (mechanism.nconstraints == 0) {
    throw setErrorMsg(
        "Kinematic analysis must be performed on a closed loop mechanism. Use the Inverse Dynamics analysis mode for "
        "kinematic analysis of open topology mechanisms.");
  }
  // Stiction changes the active rows as it locks and releases coordinates, so a verdict reached
  // once, from one set of rows, could not stand for the whole run.
  if (mechanism.data->haveEvents) {
    throw setErrorMsg(
        "Error originates in a Mechanical model. Model in kinematic mode has stiction actuator(s). Remove all stiction "
        "actuators before attempting kinematic analysis.");
  }
  if (hasNonholonomicRows(mechanism)) {
    throw setErrorMsg(
        "Error originates in a Mechanical model. Model in kinematic mode has nonholonomic (nonintegrable) constraints. "
        "Kinematic analysis requires purely holonomic (integrable) constraints.");
  }
  if (!isDetermined(mechanism)) {
    throw setErrorMsg(
        "Mechanical model kinematic analysis improperly constrained at global level. Kinematics problem is well posed "
        "if number of independent degrees of freedom equals or exceeds one. Check joints, constraints, drivers, "
        "actuators, and DoFs.");
  }
  if (hasInitialConditions(mechanism)) {
    throw setErrorMsg(
        "Error originates in Mechanical model. Model cannot have initial condition actuators when performing "
        "kinematics analysis. Use motion actuators instead.");
  }
  // Reached only when no test threw, so a refused machine is tested in full again at the next
  // call.
  mechanism.kdata->illegalMechanismChecked = true;
}

}  // namespace dynacore
