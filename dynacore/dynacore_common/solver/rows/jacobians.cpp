// J by columns: a column is what the rows read while one coordinate moves. And the products with J, by one sweep each.
#include "dynacore/dynacore_common/solver/rows/jacobians.h"

#include <algorithm>

#include "dynacore/dynacore_common/solver/rows/rows.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"
#include "dynacore/dynacore_common/solver/tree/sweeps.h"
#include "dynacore/dynacore_common/solver/tree/traversal.h"

namespace dynacore {
namespace {

/// The rows' rates while only one joint moves.
template <int Dim>
void columnFor(const Mechanism& mechanism, const Joint& mover, const Motion<Dim>& motion, double* column, Rows rows) {
  // Joints are told apart by address, so `mover` must be the mechanism's own joint and not a copy.
  // The others get zero motion.
  sweepRelativeMotions<Dim>(mechanism, [&](const Joint& joint) { return &joint == &mover ? motion : Motion<Dim>{}; });
  gatherRows<Dim>(mechanism, column, rows);
}

}  // namespace

template <int Dim>
void constructJacobian(Mechanism& mechanism, double* out, bool withQuaternions, Rows rows) {
  const int constraintRows = countRows(mechanism, rows);
  // Storage is by columns, with the quaternion rows below the constraint rows. With 5 constraint
  // rows and 2 quaternions the height is 7, row i of column k is out[i + 7k], and the first
  // quaternion fills row 5.
  const int height = constraintRows + (withQuaternions ? countQuaternions(mechanism) : 0);
  int quaternionRow = constraintRows;
  for (Joint& joint : movingJoints(mechanism)) {
    const int columns = joint.pointer->freePositions.size();
    // A quaternion's equation concerns its own joint's columns only, so its row must already be
    // zero in the others.
    std::fill_n(out, columns * height, 0.0);
    for (int k = 0; constraintRows > 0 && k < columns; ++k) {
      // Comes before the motion is formed, which reads `unitRates` for coordinate k.
      joint.methods->loadArray(joint, k);
      columnFor(mechanism, joint, freeMotion<Dim>(joint, joint.algebra->unitRates), out + k * height, rows);
    }
    if (withQuaternions && joint.data->hasQuaternion()) {
      joint.methods->addQuaternionEquations(joint, out + quaternionRow++, height);
    }
    out += columns * height;
  }
}

// Has a column for each free velocity, and for driven ones until `drivenColumns` runs out, joint
// by joint. Two joints with 2 free and 1 driven, then 1 free and 2 driven, and a limit of 2 give
// free, free, driven, free, driven: it returns 5.
template <int Dim>
int velocityJacobian(Mechanism& mechanism, double* out, int drivenColumns) {
  const int height = countRows(mechanism, Rows::Active);
  int columns = 0;
  for (const Joint& joint : allJoints(mechanism)) {
    const auto addColumn = [&](int coordinate) {
      const Motion<Dim> unit = inDim<Dim>(joint.algebra->motionSubspace[coordinate]);
      columnFor(mechanism, joint, unit, out + height * columns++, Rows::Active);
    };
    for (const int i : joint.pointer->freeVelocities) addColumn(i);
    for (const int i : joint.pointer->drivenVelocities) {
      if (drivenColumns-- > 0) addColumn(i);
    }
  }
  return columns;
}

template <int Dim>
void operateJacobian(Mechanism& mechanism, double* y, const double* x, bool withQuaternions, Rows rows) {
  double* quaternionRows = y + countRows(mechanism, rows);
  StateCursor positionRates{x};
  for (const Joint& joint : movingJoints(mechanism)) {
    if (withQuaternions && joint.data->hasQuaternion()) {
      // The derivative of q·q is 2 q·q̇: q = (1, 0, 0, 0) with rate (0.1, 0, 0, 0) gives 0.2. It
      // is read before the cursor is handed on to the conversion below, while it still points at
      // this joint's rates.
      const Vector<4> rate = Vector<4>::from(positionRates.next + freeQuaternionPlace(joint));
      *quaternionRows++ = 2 * dot(joint.data->quaternion(), rate);
    }
    joint.algebra->rates = velocitiesFromPositionRates(joint, positionRates);
  }
  treeSweepBaseToTip<Dim>(mechanism);
  gatherRows<Dim>(mechanism, y, rows);
}

// Computes Jᵀ y without forming J: the multipliers become loads on the joints, and one sweep
// towards the base turns these into a value for each free velocity.
template <int Dim>
void operateReducedJacobianTransp(Mechanism& mechanism, const double* y, double* z, Rows rows) {
  // Cleared on all joints, as a load left from earlier work would add to the result.
  for (const Joint& joint : allJoints(mechanism)) joint.algebra->articulatedLoad = {};
  scatterRows<Dim>(mechanism, y, rows, &JointAlgebra::articulatedLoad);
  treeSweepTipToBase<Dim>(mechanism);
  for (const Joint& joint : movingJoints(mechanism)) {
    z = std::copy_n(joint.algebra->rates.begin(), joint.pointer->freeVelocities.size(), z);
  }
}

template void constructJacobian<2>(Mechanism&, double*, bool, Rows);
template void constructJacobian<3>(Mechanism&, double*, bool, Rows);
template int velocityJacobian<2>(Mechanism&, double*, int);
template int velocityJacobian<3>(Mechanism&, double*, int);
template void operateJacobian<2>(Mechanism&, double*, const double*, bool, Rows);
template void operateJacobian<3>(Mechanism&, double*, const double*, bool, Rows);
template void operateReducedJacobianTransp<2>(Mechanism&, const double*, double*, Rows);
template void operateReducedJacobianTransp<3>(Mechanism&, const double*, double*, Rows);

}  // namespace dynacore
