// The constraint Jacobian J by the tree's coordinates, as matrices and as products. All use the blocks of the latest
// `setVelocityConstraint` or `setAccelerationConstraints`, and the row lists as they stand. Matrices are column-major.
#pragma once

#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// The rows by the free positions; on request a row for each quaternion's length follows. Works without constraints.
template <int Dim>
void constructJacobian(Mechanism& mechanism, double* out, bool withQuaternions, Rows rows);

/// The active rows by the free velocities and by the first `drivenColumns` driven ones, each joint's columns
/// together. Returns the number of columns.
template <int Dim>
int velocityJacobian(Mechanism& mechanism, double* out, int drivenColumns);

/// Jᵀ: the free velocities by the active rows. An entry is exactly 0 when it is at most 128 ε times the largest
/// product that it sums, the products of the coordinate's axis with the row's whole load through the joint.
template <int Dim>
void transposeJacobian(Mechanism& mechanism, double* out);

/// y = J x with the J of `constructJacobian`, without forming it.
template <int Dim>
void operateJacobian(Mechanism& mechanism, double* y, const double* x, bool withQuaternions, Rows rows);

/// z = Jᵀ y over the free velocities, without forming J.
template <int Dim>
void operateReducedJacobianTransp(Mechanism& mechanism, const double* y, double* z, Rows rows);

/// J Jᵀ of the active rows over the free velocities.
template <int Dim>
void generateNormalEquations(Mechanism& mechanism, double* out);

/// J Jᵀ for `rows` over the free velocities.
template <int Dim>
void buildPlainMatrix(Mechanism& mechanism, double* out, Rows rows);

/// J M⁻¹ Jᵀ, with M the tree's mass matrix as the latest `ricatti` factored it.
template <int Dim>
void buildMatrix(Mechanism& mechanism, double* out, Rows rows);

/// Lowers the sizes that `buildMatrix` gave `rows` where the joints on a row's way yield to its load, given the
/// diagonal of the J M⁻¹ Jᵀ that it built. `scratch` has room for twice the rows.
template <int Dim>
void tightenMassRowSizes(Mechanism& mechanism, Rows rows, const double* massDiagonal, double* sizes, double* scratch);

}  // namespace dynacore
