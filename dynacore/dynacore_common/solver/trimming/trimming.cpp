#include "dynacore/dynacore_common/solver/trimming/trimming.h"

#include <algorithm>

#include "dynacore/dynacore3d/quaternion.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/messages.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"

namespace dynacore {
namespace {

/// Writes the first `width` of the `count` errors in `rowMultipliers`, and zeros if there are fewer: the run chooses
/// its rows anew, after the port was sized.
void writeRowErrors(const KinematicData& work, int count, int width, OutputCursor& out) {
  for (int i = 0; i < width; ++i) out.write(i < count ? work.rowMultipliers[i] : 0);
}

/// A joint's quaternion as its position states give it, before it is normalised. The states are its difference from an
/// offset, which cancels against the states of the normalised one.
Quaternion stateQuaternion(const Joint& joint, const double* states) {
  PositionArray normalisedStates;
  OutputCursor cursor{normalisedStates.data()};
  joint.methods->putPositionState(joint, cursor);

  const int place = freeQuaternionPlace(joint);
  const Quaternion unit = joint.isReversed ? conjugate(joint.data->quaternion()) : joint.data->quaternion();
  return unit + (Quaternion::from(states + place) - Quaternion::from(&normalisedStates[place]));
}

/// Writes |q|² - 1 and its rate for each quaternion.
void writeQuaternionErrors(const Mechanism& mechanism, OutputCursor& positionErrors, OutputCursor& velocityErrors) {
  const int rateOffset = mechanism.data->numBlock1States - countFreePositionCoordinates(mechanism);
  const double* states = mechanism.state;
  for (const Joint& joint : movingJoints(mechanism)) {
    if (joint.data->hasQuaternion()) {
      const Quaternion q = stateQuaternion(joint, states);
      positionErrors.write(dot(q, q) - 1);
      velocityErrors.write(2 * dot(q, Quaternion::from(states + rateOffset + freeQuaternionPlace(joint))));
    }
    states += joint.pointer->freePositions.size();
  }
}

}  // namespace

TrimWidths determineTrimWidths(Mechanism& mechanism) {
  if (mechanism.data->haveEvents) throw setErrorMsg(kStictionMessage);

  const MechanismMethodTable& methods = *mechanism.methods;
  const DofCounts counts = methods.setupMotionArraysMethod(mechanism);
  methods.positionSweepMethod(mechanism);
  methods.redundantMethod(mechanism, counts, {});
  methods.assemblyCheckMethod(mechanism);

  const int quaternions = countQuaternions(mechanism);
  if (mechanism.kdata == nullptr) return {quaternions, quaternions};
  KinematicData& work = *mechanism.kdata;
  work.trimPositionRows = work.numActivePositionRows;
  work.trimVelocityRows = work.numActiveRows;
  return {work.trimPositionRows + quaternions, work.trimVelocityRows + quaternions};
}

void outputConstraints(Mechanism& mechanism, double* positionErrors, double* velocityErrors) {
  OutputCursor positions{positionErrors};
  OutputCursor velocities{velocityErrors};
  if (mechanism.kdata != nullptr) {
    const MechanismMethodTable& methods = *mechanism.methods;
    KinematicData& work = *mechanism.kdata;
    methods.positionErrorMethod(mechanism, work.rowMultipliers.data(), false);
    writeRowErrors(work, work.numActivePositionRows, work.trimPositionRows, positions);

    methods.setVelocityConstraintMethod(mechanism);
    methods.velocityErrorMethod(mechanism, work.rowMultipliers.data(), Rows::Active);
    writeRowErrors(work, work.numActiveRows, work.trimVelocityRows, velocities);
  }
  writeQuaternionErrors(mechanism, positions, velocities);
}

}  // namespace dynacore
