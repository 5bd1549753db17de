#include "dynacore/dynacore2d/planarity.h"

#include <numbers>

#include "dynacore/dynacore2d/curve_coefficients.h"
#include "dynacore/dynacore_common/elements/primitives/primitives.h"
#include "dynacore/dynacore_common/numerics/factorizations.h"

namespace dynacore {
namespace {

using Basis = FixedList<Vector3, 3>;

/// A direction across n. The axis that it is crossed with is never close to n.
Vector3 perpendicularTo(const Vector3& n) {
  return cross(n, std::abs(n[0]) > 1 / std::numbers::sqrt2 ? Vector3{0, 1, 0} : Vector3{1, 0, 0});
}

/// Directions that must lie in the plane.
class Directions {
 public:
  void add(const Vector3& direction) {
    for (const double entry : direction.entries) columns_.push_back(entry);
  }

  /// Adds the plane that has this normal; nothing that counts for a zero vector.
  void addPlane(const Vector3& normal) {
    const Vector3 unit = norm(normal) > 0 ? normalised(normal) : normal;
    add(perpendicularTo(unit));
    add(cross(unit, perpendicularTo(unit)));
  }

  /// Adds the span of one element's directions. False when that is all of space.
  bool addSpanOf(Directions element) {
    const Basis basis = std::move(element).spanBasis();
    for (const Vector3& direction : basis) add(direction);
    return basis.size() < 3;
  }

  bool allHorizontal() const {
    for (std::size_t z = 2; z < columns_.size(); z += 3) {
      if (columns_[z] != 0) return false;
    }
    return true;
  }

  /// An orthonormal basis, by pivoted QR.
  Basis spanBasis() && {
    const int count = static_cast<int>(columns_.size() / 3);
    if (count == 0) return {};
    Buffer<double> qraux(count);
    Buffer<double> work(count);
    Buffer<int> pivots(count);
    qrFactorFree(3, count, columns_.data(), qraux.data(), pivots.data(), work.data());

    Basis basis;
    // Only the rounding of R itself is noise: a direction that leaves the plane by more leaves it.
    const int rank = rankFromR(columns_.data(), 3, count);
    for (int i = 0; i < rank; ++i) {
      Vector3 direction = Matrix3::identity().columns[i];
      applyHouseholderBack(3, rank, columns_.data(), qraux.data(), direction.entries);
      basis.push_back(direction);
    }
    return basis;
  }

 private:
  Buffer<double> columns_;
};

// Each of these adds an element's directions, and returns whether the element is planar by itself.

bool addPrimitives(const Primitives& primitives, Directions& all) {
  const int revolutes = primitives.count(PRIMITIVE_REVOLUTE);
  if (revolutes > 1 || primitives.count(PRIMITIVE_PRISMATIC) > 2 || primitives.any(&Primitive::isSpherical)) {
    return false;
  }
  Directions own;
  for (const Primitive& primitive : primitives.list) {
    if (primitive.kind == PRIMITIVE_REVOLUTE) own.addPlane(primitive.axis);
    if (primitive.kind == PRIMITIVE_PRISMATIC) (revolutes > 0 ? own : all).add(primitive.axis);
  }
  return all.addSpanOf(std::move(own));
}

bool addAxes(const AxisRead& axes, Directions& all) {
  for (int i = 0; i < axes.n; ++i) all.add(vectorOf(axes.subaxis[i]));
  return true;
}

bool addVelocityDriver(const CVConstraintEngine& driver, Directions& all) {
  Directions own;
  for (const int angular : {0, 2}) own.addPlane(vectorOf(driver.axis->subaxis[angular]));
  for (const int linear : {1, 3}) own.add(vectorOf(driver.axis->subaxis[linear]));
  return all.addSpanOf(std::move(own));
}

bool addGears(const GearConstraintEngine& gears, Directions& all) {
  Directions own;
  own.addPlane(vectorOf(gears.axis1));
  own.addPlane(vectorOf(gears.axis2));
  return all.addSpanOf(std::move(own));
}

/// The coefficients of a piece's powers span all its chords.
bool addCurve(const PointCurveConstraintEngine& engine, Directions& all) {
  Directions own;
  for (int piece = 0; piece < engine.curve->pieces; ++piece) {
    for (int power = 1; power <= kCurveDegree; ++power) {
      const Vector3 coefficient = CurveCoefficient(*engine.curve, piece, power).get();
      own.add(coefficient);
      own.add(matrixOf(engine.T) * coefficient);
    }
  }
  return all.addSpanOf(std::move(own));
}

/// Ends at different heights would leave the plane only a projection of their distance.
bool addDistanceDriver(const Constraint& driver, Directions& all) {
  const Vector3 span = drawnReferencePoint(*driver.joint1) + vectorOf(driver.pos1_0) -
                       (drawnReferencePoint(*driver.joint2) + vectorOf(driver.pos2_0));
  if (norm(span) > 0) all.add(normalised(span));
  return true;
}

bool addJoint(const Joint& joint, const Mechanism& mechanism, Directions& all) {
  return joint.type == JOINT_GENERAL &&
         addPrimitives(describePrimitives(engineOf<GeneralJointEngine>(joint), mechanism), all);
}

bool addConstraint(const Constraint& constraint, const Mechanism& mechanism, Directions& all) {
  switch (constraint.type) {
    case CONSTRAINT_GENERAL:
      return addPrimitives(describePrimitives(engineOf<GeneralJointEngine>(constraint), mechanism), all);
    case CONSTRAINT_CONSTANT_VELOCITY: return addVelocityDriver(engineOf<CVConstraintEngine>(constraint), all);
    case CONSTRAINT_GEAR: return addGears(engineOf<GearConstraintEngine>(constraint), all);
    case CONSTRAINT_PARALLEL: return addAxes(*engineOf<ParallelConstraintEngine>(constraint).axis, all);
    case CONSTRAINT_POINT_CURVE: return addCurve(engineOf<PointCurveConstraintEngine>(constraint), all);
    case CONSTRAINT_ANGLE_DRIVER: return addAxes(*engineOf<AngleDriverConstraintEngine>(constraint).axis, all);
    case CONSTRAINT_DISTANCE_DRIVER: return addDistanceDriver(constraint, all);
    case CONSTRAINT_LINEAR_DRIVER:
      all.add(vectorOf(engineOf<LinearDriverConstraintEngine>(constraint).axis));
      return true;
    default: return false;
  }
}

/// The x-y plane is kept whenever it will do. A single line gets any plane through it.
std::optional<Matrix3> choosePlane(Directions all) {
  if (all.allHorizontal()) return Matrix3::identity();
  const Basis basis = std::move(all).spanBasis();
  if (basis.empty() || basis.size() == 3) return std::nullopt;
  const Vector3 second = basis.size() == 2 ? basis[1] : normalised(perpendicularTo(basis[0]));
  return transposed(Matrix3{{basis[0], second, cross(basis[0], second)}});
}

}  // namespace

Planarity testPlanarMechanism(const Mechanism& mechanism) {
  Directions all;
  for (const Joint& joint : allJoints(mechanism)) {
    if (!addJoint(joint, mechanism, all)) return {.spatialBlock = joint.blockName};
  }
  for (const Constraint& constraint : constraints(mechanism)) {
    if (!addConstraint(constraint, mechanism, all)) return {.spatialBlock = constraint.blockName};
  }
  return {.rotation = choosePlane(std::move(all))};
}

}  // namespace dynacore
