/*
 * Brings the constraints' equations into rows that act directly on body motions, then forms
 * residuals and products with them. A set-up function runs each constraint's own equations and
 * stores its blocks moved to the bodies' reference points. The velocity, acceleration, gather and
 * scatter functions read those stored blocks, so a set-up for the current position must come
 * first, and the rates that accelerationError uses come from setAccelerationConstraints. Packed
 * vectors follow the order of forEachRow, so entries match between calls only for the same Rows
 * selection.
 */
#include "dynacore/dynacore_common/solver/rows/rows.h"

#include <span>

#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/tree/sweeps.h"

namespace dynacore {
namespace {

std::span<ConstraintRow> allRows(const Constraint& constraint) {
  // The set-up carries every row in use, whatever selection is asked for later.
  return std::span(constraint.equation->rows).first(constraint.equation->rowCount);
}

/// A block taken at an attachment point, moved to the body's reference point.
template <int Dim>
Load<Dim> carried(const Vector3& attachment, const Load<3>& block) {
  return shiftLoad(inDim<Dim>(attachment), inDim<Dim>(block));
}

/// The time derivative of `carried`.
template <int Dim>
Load<Dim> carriedRate(const Vector3& attachment, const Vector3& attachmentRate, const Load<3>& block,
                      const Load<3>& blockRate) {
  Load<Dim> rate = carried<Dim>(attachment, blockRate);
  // The carried moment is m + r × f, with rate m' + r × f' + r' × f. Carrying blockRate gave the
  // first two terms, and this adds the last.
  rate.moment += cross(inDim<Dim>(attachmentRate), inDim<Dim>(block.force));
  return rate;
}

template <int Dim>
void carryBlocks(const Constraint& constraint) {
  const ConstraintVectors& at = *constraint.locate;
  for (ConstraintRow& row : allRows(constraint)) {
    row.bodyJacobian1 = embed(carried<Dim>(at.r1, row.jacobian1));
    // The minus sign is stored with the second body's block, so rowProduct can simply add and
    // scatterRows loads the two bodies in opposite senses.
    row.bodyJacobian2 = embed(-carried<Dim>(at.r2, row.jacobian2));
  }
}

/// The product of a pair of blocks with one motion of each of a constraint's bodies.
template <int Dim>
double rowProduct(const Constraint& constraint, const Load<3>& block1, const Load<3>& block2,
                  Motion<3> JointAlgebra::* motion) {
  return dot(inDim<Dim>(block1), inDim<Dim>(constraint.joint1->algebra->*motion)) +
         dot(inDim<Dim>(block2), inDim<Dim>(constraint.joint2->algebra->*motion));
}

}  // namespace

template <int Dim>
[[gnu::flatten]] void setVelocityConstraint(Mechanism& mechanism) {
  for (Constraint& constraint : constraints(mechanism)) {
    constraint.methods->velocityEquations(constraint);
    carryBlocks<Dim>(constraint);
  }
}

template <int Dim>
[[gnu::flatten]] void setAccelerationConstraints(Mechanism& mechanism) {
  for (Constraint& constraint : constraints(mechanism)) {
    constraint.methods->accelerationEquations(constraint);
    // Carried again here, so that accelerationError finds blocks and rates from the same
    // equations.
    carryBlocks<Dim>(constraint);
    const ConstraintVectors& at = *constraint.locate;
    for (ConstraintRow& row : allRows(constraint)) {
      row.bodyJacobianRate1 = embed(carriedRate<Dim>(at.r1, at.r1Rate, row.jacobian1, row.jacobianRate1));
      row.bodyJacobianRate2 = embed(-carriedRate<Dim>(at.r2, at.r2Rate, row.jacobian2, row.jacobianRate2));
    }
  }
}

void positionError(Mechanism& mechanism, double* out, bool withQuaternions) {
  for (Constraint& constraint : constraints(mechanism)) constraint.methods->positionEquations(constraint);

  int count = 0;
  forEachRow(mechanism, Rows::ActivePosition,
             [&](const Constraint&, const ConstraintRow& row) { out[count++] = row.residual; });
  // Quaternion entries follow all the constraint rows, so out needs room for one more per
  // quaternion when they are requested.
  for (const Joint& joint : allJoints(mechanism)) {
    if (withQuaternions && joint.data->hasQuaternion()) out[count++] = joint.methods->quaternionError(joint);
  }

  const KinematicData* work = mechanism.kdata;
  if (work == nullptr || work->continuationFactor == 1) return;
  // With a factor of 0.25 and an initial residual of 0.8, 0.6 is subtracted: the starting position
  // reads 0.2, and a solver that reaches zero leaves 0.6 for later steps. The copy is indexed like
  // out, quaternion entries included.
  for (int i = 0; i < count; ++i) out[i] -= (1 - work->continuationFactor) * work->rowResidualCopy[i];
}

template <int Dim>
void velocityError(Mechanism& mechanism, double* out, Rows rows) {
  // The sweep leaves the bodies' motions in sweepVector, where gatherRows picks them up, so its
  // earlier contents are lost.
  sweepJointMotions<Dim>(mechanism, &JointKinematics::velocities);
  gatherRows<Dim>(mechanism, out, rows);
  // gatherRows advanced its own copy of the pointer, so out still marks the first row here.
  forEachRow(mechanism, rows, [&](const Constraint&, const ConstraintRow& row) { *out++ -= row.velocityRhs; });
}

template <int Dim>
void accelerationError(const Mechanism& mechanism, double* out, Rows rows) {
  // Nothing is swept here: bodyAcceleration and bodyTwist must already be up to date.
  forEachRow(mechanism, rows, [&](const Constraint& constraint, const ConstraintRow& row) {
    *out++ = rowProduct<Dim>(constraint, row.bodyJacobian1, row.bodyJacobian2, &JointAlgebra::bodyAcceleration) +
             rowProduct<Dim>(constraint, row.bodyJacobianRate1, row.bodyJacobianRate2, &JointAlgebra::bodyTwist) -
             row.accelerationRhs;
  });
}

template <int Dim>
void gatherRows(const Mechanism& mechanism, double* out, Rows rows) {
  forEachRow(mechanism, rows, [&](const Constraint& constraint, const ConstraintRow& row) {
    *out++ = rowProduct<Dim>(constraint, row.bodyJacobian1, row.bodyJacobian2, &JointAlgebra::sweepVector);
  });
}

template <int Dim>
void scatterRows(const Mechanism& mechanism, const double* y, Rows rows, Load<3> JointAlgebra::* load) {
  // This is the transpose of gatherRows, with the same blocks and row order. Loads are added to
  // what the bodies hold, since several rows can share a body, so the caller sets the starting
  // value.
  forEachRow(mechanism, rows, [&](const Constraint& constraint, const ConstraintRow& row) {
    const double factor = *y++;
    constraint.joint1->algebra->*load += embed(factor * inDim<Dim>(row.bodyJacobian1));
    constraint.joint2->algebra->*load += embed(factor * inDim<Dim>(row.bodyJacobian2));
  });
}

template void setVelocityConstraint<2>(Mechanism&);
template void setVelocityConstraint<3>(Mechanism&);
template void setAccelerationConstraints<2>(Mechanism&);
template void setAccelerationConstraints<3>(Mechanism&);
template void velocityError<2>(Mechanism&, double*, Rows);
template void velocityError<3>(Mechanism&, double*, Rows);
template void accelerationError<2>(const Mechanism&, double*, Rows);
template void accelerationError<3>(const Mechanism&, double*, Rows);
template void gatherRows<2>(const Mechanism&, double*, Rows);
template void gatherRows<3>(const Mechanism&, double*, Rows);
template void scatterRows<2>(const Mechanism&, const double*, Rows, Load<3> JointAlgebra::*);
template void scatterRows<3>(const Mechanism&, const double*, Rows, Load<3> JointAlgebra::*);

}  // namespace dynacore
