// Massless connectors that close a loop. The link keeps its length, and its angle to the axis of each revolute end.
#include "dynacore/dynacore3d/connector_checks.h"
#include "dynacore/dynacore_common/elements/constraints/creators.h"
#include "dynacore/dynacore_common/elements/constraints/equations/geometry.h"
#include "dynacore/dynacore_common/elements/constraints/equations/row_writer.h"
#include "dynacore/dynacore_common/numerics/rotations.h"

namespace dynacore {
namespace {

/// The first row of every connector.
template <class Engine, Pass P>
void writeLength(const Constraint& constraint, RowWriter<P>& rows, ConnectorKind kind) {
  const Engine& engine = engineOf<Engine>(constraint);
  const Measure<3> length = distance(Sides<3>(constraint).separation());
  // The slope of a distance is the separation divided by that distance, which does not exist at
  // zero. A pass that needs no slopes can still use the value.
  if (needsSlopes(P) && length.value() == 0) throw connectorCollocated(kind, constraint.blockName);
  rows.length(length - scalarOf(engine.length), engine.scale);
}

// ---- Spherical-spherical ----

struct SphericalSpherical {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    writeLength<SphericalSphericalJointEngine>(constraint, rows, ConnectorKind::SphericalSpherical);
  }
};

// ---- Revolute-spherical. The revolute end is the base's. ----

struct RevoluteSphericalConstraintData : ConstraintData {
  // Cosine between the revolute axis and the link as drawn. The second row holds the link on that
  // cone.
  double axisCosine = 0;
};

struct RevoluteSpherical {
  using Engine = RevoluteSphericalJointEngine;

  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const Engine& engine = engineOf<Engine>(constraint);
    const Sides<3> sides(constraint);
    writeLength<Engine>(constraint, rows, ConnectorKind::RevoluteSpherical);
    // Dividing by the stored length, not the current one, keeps the row linear in the separation.
    // It equals the cosine once the length row is met: axis (0, 0, 1), separation (0.3, 0, 0.4)
    // and length 0.5 give 0.8.
    const Measure<3> cone = along(sides.onBase(axisOf(engine.axis, 0)), sides.separation()) / scalarOf(engine.length);
    rows.angle(angleError(cone, dataOf<RevoluteSphericalConstraintData>(constraint).axisCosine));
  }
};

// ---- Revolute-revolute ----

/// The link and the two axes move as one rigid body. Which three angles say so without degenerating depends on how they
/// are drawn.
enum class GeometryCase { Skew, Coplanar, ParallelAxes, Axis1AlongLink, Axis2AlongLink };

// Filled from the drawn geometry when the constraint is created; `write` measures the current pose
// against it.
struct RevoluteRevoluteConstraintData : ConstraintData {
  GeometryCase geometryCase = GeometryCase::Skew;
  double cosine1 = 0;          ///< between the first axis and the link
  double cosine2 = 0;          ///< between the second axis and the link
  double cosine3 = 0;          ///< between the axes
  double volume = 0;           ///< of the axes and the link's direction
  // Read only for ParallelAxes, Axis1AlongLink and Axis2AlongLink.
  Normals alignedAxisNormals;  ///< of the axis that is parallel to something else
};

// Takes unit vectors. The order of the tests matters: parallel axes, or an axis along the link,
// also make the triple product vanish, so Coplanar can be told only after those are excluded. With
// axes (0, 0, 1) and (0, 1, 0), the direction (1, 0, 0) gives a product of -1 and so Skew, while
// (0, 0.6, 0.8) gives 0 and so Coplanar.
GeometryCase geometryCaseOf(const Vector3& axis1, const Vector3& axis2, const Vector3& direction, double tolerance) {
  if (norm(cross(axis1, axis2)) < tolerance) return GeometryCase::ParallelAxes;
  if (norm(cross(axis1, direction)) < tolerance) return GeometryCase::Axis1AlongLink;
  if (norm(cross(axis2, direction)) < tolerance) return GeometryCase::Axis2AlongLink;
  return std::abs(dot(cross(axis1, axis2), direction)) < tolerance ? GeometryCase::Coplanar : GeometryCase::Skew;
}

struct RevoluteRevolute {
  using Engine = RevoluteRevoluteJointEngine;

  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    using enum GeometryCase;
    const Engine& engine = engineOf<Engine>(constraint);
    const auto& data = dataOf<RevoluteRevoluteConstraintData>(constraint);
    const GeometryCase geometry = data.geometryCase;
    const Normals& normals = data.alignedAxisNormals;
    const Sides<3> sides(constraint);
    const Direction<3> axis1 = sides.onBase(axisOf(engine.axis, 0));
    const Direction<3> axis2 = sides.onFollower(axisOf(engine.axis, 1));
    const Rated<Vector3> link = sides.separation();
    const double length = scalarOf(engine.length);
    writeLength<Engine>(constraint, rows, ConnectorKind::RevoluteRevolute);

    // Two rows tie the link to the axes.
    if (geometry == Axis1AlongLink || geometry == Axis2AlongLink) {
      // The normals belong to the axis that lies along the link, so they must be carried by that
      // axis's body: the base for the first axis, the follower for the second.
      const auto across = [&](const Vector3& normal) {
        return along(geometry == Axis1AlongLink ? sides.onBase(normal) : sides.onFollower(normal), link) / length;
      };
      // The cosine between an axis and a link along it is at an extreme, where its slope is zero
      // and a row would hold nothing. The link's components across the axis are held at zero
      // instead. The swap and the sign make them read as small rotations: for an axis z with
      // normals x and y, a tilt t about x takes the link to (0, -t, 1), and the first entry gives
      // t.
      rows.angles(std::array{-across(normals[1]), across(normals[0])});
    } else {
      rows.angle(angleError(along(axis1, link) / length, data.cosine1));
      // Parallel axes get no second cosine, since it would only repeat the first one. The extra
      // misalignment row below keeps the total at four.
      if (geometry != ParallelAxes) rows.angle(angleError(along(axis2, link) / length, data.cosine2));
    }

    // The rest tie the axes to each other. In one plane with the link, their angle would not notice a twist about it.
    if (geometry == ParallelAxes) {
      // Two rows, because the cosine between parallel axes is also at an extreme and has no slope
      // there.
      rows.angles(misalignment(sides, normals, axisOf(engine.axis, 1)));
    } else if (geometry == Coplanar) {
      // Take a link along x and axes (0, 0, 1) and (0.6, 0, 0.8). Twisting the second by t about
      // the link changes the cosine to 0.8 cos t, which is flat at t = 0, but the volume to 0.8
      // sin t, which has slope 0.8.
      rows.angle(volume(axis1, axis2, link) / length - data.volume);
    } else {
      rows.angle(angleError(cosine(axis1, axis2), data.cosine3));
    }
  }
};

}  // namespace

void createSphericalSphericalEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  using Engine = SphericalSphericalJointEngine;
  // The count must match the rows that `write` produces, here just the length.
  createConstraintData<ConstraintData>(constraint, mechanism, 1);
  checkConnector(engineOf<Engine>(constraint), drawnSeparation<3>(constraint), *mechanism.data, constraint.blockName);

  using enum Method;
  const MethodInstaller install(mechanism);
  installEquations<SphericalSpherical>(
      *constraint.methods, install,
      {testSphericalSphericalEquations, sphericalSphericalConstraintPositionEquations,
       sphericalSphericalConstraintVelocityEquations, sphericalSphericalConstraintAccelerationEquations});
  installReactionOutputs<3, Engine>(constraint, install, sphericalSphericalConstraintDynamicOutputs);
}

void createRevoluteSphericalEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  using Engine = RevoluteSpherical::Engine;
  // Two rows: the length and the cone.
  auto& data = createConstraintData<RevoluteSphericalConstraintData>(constraint, mechanism, 2);
  const Engine& engine = engineOf<Engine>(constraint);
  const Vector3 link = drawnSeparation<3>(constraint);
  checkConnector(engine, link, *mechanism.data, constraint.blockName);
  // Divides by the stored length, as `write` does, so the drawn pose starts without cone error
  // even if the drawn distance is off by a little within tolerance.
  data.axisCosine = dot(axisOf(engine.axis, 0), link / scalarOf(engine.length));

  using enum Method;
  const MethodInstaller install(mechanism);
  installEquations<RevoluteSpherical>(
      *constraint.methods, install,
      {testRevoluteSphericalEquations, revoluteSphericalConstraintPositionEquations,
       revoluteSphericalConstraintVelocityEquations, revoluteSphericalConstraintAccelerationEquations});
  installReactionOutputs<3, Engine>(constraint, install, revoluteSphericalConstraintDynamicOutputs);
}

void createRevoluteRevoluteEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  using Engine = RevoluteRevolute::Engine;
  // Each geometry case fills exactly four rows: the length, then three angles. Of six relative
  // freedoms that leaves two, one for each hinge.
  auto& data = createConstraintData<RevoluteRevoluteConstraintData>(constraint, mechanism, 4);
  const Engine& engine = engineOf<Engine>(constraint);
  const Vector3 link = drawnSeparation<3>(constraint);
  // Has to precede the lines below: it rejects a zero link, which cannot be normalised, and three
  // aligned directions, for which `geometryCaseOf` has no case.
  checkConnector(engine, link, *mechanism.data, constraint.blockName);

  const Vector3 axis1 = axisOf(engine.axis, 0);
  const Vector3 axis2 = axisOf(engine.axis, 1);
  const Vector3 direction = normalised(link);
  data.geometryCase = geometryCaseOf(axis1, axis2, direction, mechanism.data->angularAssemblyTolerance);
  data.cosine1 = dot(axis1, direction);
  data.cosine2 = dot(axis2, direction);
  data.cosine3 = dot(axis1, axis2);
  data.volume = dot(cross(axis1, axis2), direction);
  // The choice of axis must agree with `write`, which carries these normals on the follower for
  // Axis2AlongLink and on the base for Axis1AlongLink.
  data.alignedAxisNormals = axisNormals(data.geometryCase == GeometryCase::Axis2AlongLink ? axis2 : axis1);

  using enum Method;
  const MethodInstaller install(mechanism);
  installEquations<RevoluteRevolute>(
      *constraint.methods, install,
      {testRevoluteRevoluteEquations, revoluteRevoluteConstraintPositionEquations,
       revoluteRevoluteConstraintVelocityEquations, revoluteRevoluteConstraintAccelerationEquations});
  installReactionOutputs<3, Engine>(constraint, install, revoluteRevoluteConstraintDynamicOutputs);
}

}  // namespace dynacore
