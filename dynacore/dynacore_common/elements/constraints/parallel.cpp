// Keeps an axis of the follower parallel to an axis of the base.
#include "dynacore/dynacore_common/elements/constraints/creators.h"
#include "dynacore/dynacore_common/elements/constraints/equations/geometry.h"
#include "dynacore/dynacore_common/elements/constraints/equations/row_writer.h"
#include "dynacore/dynacore_common/numerics/rotations.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

using Engine = ParallelConstraintEngine;

struct ParallelConstraintData : ConstraintData {
  Normals normals;  ///< of the base's axis
};

// Leaves the turn about the shared axis free: two angle rows in space, one in the plane. The count
// must agree with the `Dim - 1` given to `createConstraintData`.
template <int Dim>
struct Parallel {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const AxisRead* axes = engineOf<Engine>(constraint).axis;
    const Sides<Dim> sides(constraint);
    if constexpr (Dim == 3) {
      rows.angles(misalignment(sides, dataOf<ParallelConstraintData>(constraint).normals, axisOf(axes, 1)));
    } else {
      // Crossing z with the base's axis turns that axis a quarter turn in the plane: (1, 0, 0)
      // becomes (0, 1, 0). The cosine between this normal and the follower's axis is zero when the
      // two axes are parallel, so it can serve directly as the row's error.
      const Vector3 normal = cross(Vector3{0, 0, 1}, axisOf(axes, 0));
      rows.angle(cosine(sides.onBase(normal), sides.onFollower(axisOf(axes, 1))));
    }
  }
};

}  // namespace

template <int Dim>
void createParallelEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  auto& data = createConstraintData<ParallelConstraintData>(constraint, mechanism, Dim - 1);
  const AxisRead* axes = engineOf<Engine>(constraint).axis;
  // For unit axes the norm is the sine of the angle between them, which for small angles is the
  // angle itself in radians: 0.001 rad gives about 0.001. Opposed axes also give zero and pass.
  if (norm(cross(axisOf(axes, 0), axisOf(axes, 1))) > mechanism.data->angularAssemblyTolerance) {
    throw setErrorMsg(
        "Error originates in Mechanical block %s. The two body axes in this parallel constraint are not aligned. Angle "
        "between these body axes must be zero, within tolerance.",
        {constraint.blockName});
  }
  // Derived once from the drawn base axis and kept in the record, because the spatial branch of
  // `write` reads them at each call. The planar branch builds its own normal and doesn't use them.
  data.normals = axisNormals(axisOf(axes, 0));

  using enum Method;
  const MethodInstaller install(mechanism);
  installEquations<Parallel<Dim>>(*constraint.methods, install,
                                  {testParallelEquations, parallelConstraintPositionEquations,
                                   parallelConstraintVelocityEquations, parallelConstraintAccelerationEquations});
  installReactionOutputs<Dim, Engine>(constraint, install, parallelConstraintDynamicOutputs);
}

template void createParallelEngineConstraint<2>(Constraint&, Mechanism&);
template void createParallelEngineConstraint<3>(Constraint&, Mechanism&);

}  // namespace dynacore
