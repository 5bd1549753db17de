// Joints whose two sides are drawn apart, each with its own axis. While the initial assembly brings them together,
// their angular rows give way to whole angles between the axes, which tell aligned from opposed and keep a slope far
// from both.
#include <numbers>

#include "dynacore/dynacore_common/elements/constraints/creators.h"
#include "dynacore/dynacore_common/elements/constraints/equations/geometry.h"
#include "dynacore/dynacore_common/elements/constraints/equations/row_writer.h"
#include "dynacore/dynacore_common/numerics/rotations.h"

namespace dynacore {
namespace {

using Engine = DisassembledConstraintEngine;

struct DisassembledConstraintData : ConstraintData {
  bool icEquationsOn = false;
  Normals normals1, normals2;

  // A prismatic joint keeps the twist at which it assembled, as the cosine between normals1[0] and one of normals2.
  int twistChoice = 0;
  double twistCosine = 0;
};

DisassembledConstraintData& jointData(const Constraint& constraint) {
  return dataOf<DisassembledConstraintData>(constraint);
}
Vector3 drawnAxis(const Constraint& constraint, int place) { return axisOf(engineOf<Engine>(constraint).axis, place); }

/// The test always looks at the rows of the assembled joint.
template <Pass P>
bool isAssembling(const Constraint& constraint) {
  return P != Pass::Test && jointData(constraint).icEquationsOn;
}

/// Minus the angle between an axis of the base, whose normals are given, and one of the follower. The slopes have no
/// rates, as nothing accelerates during the assembly.
Measure<3> assemblyAngle(const Sides<3>& sides, const Vector3& baseAxis, const Normals& normals,
                         const Vector3& followerAxis) {
  const Vector3 axis = sides.onFollower(followerAxis).vector.value;
  const Vector3 first = sides.onBase(normals[0]).vector.value;
  const Vector3 second = sides.onBase(normals[1]).vector.value;
  const double x = dot(first, axis);
  const double y = dot(second, axis);
  const double sine = std::hypot(x, y);
  const double angle = std::atan2(sine, dot(sides.onBase(baseAxis).vector.value, axis));

  // The angle opens about the common normal of the axes. Where they are in line, any normal will do.
  const Rated<Vector3> normal{sine > 0 ? (x * second - y * first) / sine : (first + second) / std::numbers::sqrt2};
  return {{-angle}, byTurning<3>(normal, normal)};
}

/// The two rows that line up the axes.
template <Pass P>
void writeAlignment(const Constraint& constraint, RowWriter<P>& rows) {
  const Sides<3> sides(constraint);
  const Normals& normals = jointData(constraint).normals1;
  if (isAssembling<P>(constraint)) {
    rows.store(assemblyAngle(sides, drawnAxis(constraint, 0), normals, drawnAxis(constraint, 1)), {});
    rows.zeros(RowCode::Holonomic);
  } else {
    rows.angles(misalignment(sides, normals, drawnAxis(constraint, 1)));
  }
}

struct Spherical {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    rows.lengths(components(Sides<3>(constraint).separation()),
                 engineOf<DisassembledSphConstraintEngine>(constraint).scale);
  }
};

struct Revolute {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    rows.lengths(components(Sides<3>(constraint).separation()), engineOf<Engine>(constraint).scale);
    writeAlignment(constraint, rows);
  }
};

struct Cylindric {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    rows.lengths(offsetsAcross(Sides<3>(constraint), jointData(constraint).normals1),
                 engineOf<Engine>(constraint).scale);
    writeAlignment(constraint, rows);
  }
};

Measure<3> twistCosine(const Constraint& constraint, int choice) {
  const Sides<3> sides(constraint);
  const DisassembledConstraintData& data = jointData(constraint);
  return cosine(sides.onBase(data.normals1[0]), sides.onFollower(data.normals2[choice]));
}

/// Takes the present twist as the one to keep. Of the two cosines, the smaller follows it better.
void recordTwist(const Constraint& constraint) {
  DisassembledConstraintData& data = jointData(constraint);
  const double cosines[] = {twistCosine(constraint, 0).value(), twistCosine(constraint, 1).value()};
  data.twistChoice = std::abs(cosines[0]) > std::abs(cosines[1]) ? 1 : 0;
  data.twistCosine = cosines[data.twistChoice];
}

struct Prismatic {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const DisassembledConstraintData& data = jointData(constraint);
    Cylindric::write(constraint, rows);
    if (data.icEquationsOn) {
      rows.zeros(RowCode::Holonomic);
    } else {
      rows.angle(angleError(twistCosine(constraint, data.twistChoice), data.twistCosine));
    }
  }
};

/// Its compiled axes are the base's x and y axes, then the follower's.
struct Weld {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const Sides<3> sides(constraint);
    const Vector3 x1 = drawnAxis(constraint, 0);
    const Vector3 y1 = drawnAxis(constraint, 1);
    const Vector3 x2 = drawnAxis(constraint, 2);
    const Vector3 y2 = drawnAxis(constraint, 3);
    rows.lengths(components(sides.separation()), engineOf<Engine>(constraint).scale);

    if constexpr (P == Pass::Test) {
      rows.angles(misalignment(sides, {y1, cross(x1, y1)}, x2));
      rows.angles(misalignment(sides, {cross(x1, y1), x1}, y2));
    } else if (isAssembling<P>(constraint)) {
      rows.store(assemblyAngle(sides, x1, {y1, cross(x1, y1)}, x2), {});
      rows.store(assemblyAngle(sides, y1, {cross(x1, y1), x1}, y2), {});
      rows.zeros(RowCode::Holonomic);
    } else {
      rows.angle(cosine(sides.onBase(y1), sides.onFollower(cross(x2, y2))));
      rows.angle(cosine(sides.onBase(x1), sides.onFollower(cross(x2, y2))));
      rows.angle(cosine(sides.onBase(x1), sides.onFollower(y2)));
    }
  }
};

void toggleAssembly(Constraint& constraint, bool on) { jointData(constraint).icEquationsOn = on; }

void togglePrismaticAssembly(Constraint& constraint, bool on) {
  if (jointData(constraint).icEquationsOn && !on) recordTwist(constraint);
  toggleAssembly(constraint, on);
}

/// Creates a kind that has axes.
template <class Kind>
void createJoint(Constraint& constraint, Mechanism& mechanism, int rowCount, const EquationNames& names,
                 Method toggleName, void (*toggle)(Constraint&, bool) = toggleAssembly) {
  auto& data = createConstraintData<DisassembledConstraintData>(constraint, mechanism, rowCount);
  data.normals1 = axisNormals(drawnAxis(constraint, 0));
  data.normals2 = axisNormals(drawnAxis(constraint, 1));
  const MethodInstaller install(mechanism);
  installEquations<Kind>(*constraint.methods, install, names);
  install(constraint.methods->toggleIcEquations, toggleName, toggle);
}

}  // namespace

void createDisassembledSphericalEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  using enum Method;
  createConstraintData<ConstraintData>(constraint, mechanism, 3);
  installEquations<Spherical>(
      *constraint.methods, MethodInstaller(mechanism),
      {testDisassembledSphericalEquations, disassembledSphericalConstraintPositionEquations,
       disassembledSphericalConstraintVelocityEquations, disassembledSphericalConstraintAccelerationEquations});
}

void createDisassembledRevoluteEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  using enum Method;
  createJoint<Revolute>(
      constraint, mechanism, 5,
      {testDisassembledRevoluteEquations, disassembledRevoluteConstraintPositionEquations,
       disassembledRevoluteConstraintVelocityEquations, disassembledRevoluteConstraintAccelerationEquations},
      toggleDisassembledRevoluteIcEquations);
}

void createDisassembledCylindricEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  using enum Method;
  createJoint<Cylindric>(
      constraint, mechanism, 4,
      {testDisassembledCylindricEquations, disassembledCylindricConstraintPositionEquations,
       disassembledCylindricConstraintVelocityEquations, disassembledCylindricConstraintAccelerationEquations},
      toggleDisassembledCylindricIcEquations);
}

void createDisassembledPrismaticEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  using enum Method;
  createJoint<Prismatic>(
      constraint, mechanism, 5,
      {testDisassembledPrismaticEquations, disassembledPrismaticConstraintPositionEquations,
       disassembledPrismaticConstraintVelocityEquations, disassembledPrismaticConstraintAccelerationEquations},
      toggleDisassembledPrismaticIcEquations, togglePrismaticAssembly);
}

void createDisassembledWeldEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  using enum Method;
  createJoint<Weld>(constraint, mechanism, 6,
                    {testDisassembledWeldEquations, disassembledWeldConstraintPositionEquations,
                     disassembledWeldConstraintVelocityEquations, disassembledWeldConstraintAccelerationEquations},
                    toggleDisassembledWeldIcEquations);
}

}  // namespace dynacore
