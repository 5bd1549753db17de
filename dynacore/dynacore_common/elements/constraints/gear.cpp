// Two pitch circles, one on each body, that roll on each other. The attachment points are their centres until the
// position parameters move them to the point of contact.
#include <algorithm>
#include <utility>

#include "dynacore/dynacore_common/elements/constraints/creators.h"
#include "dynacore/dynacore_common/elements/constraints/equations/geometry.h"
#include "dynacore/dynacore_common/elements/constraints/equations/row_writer.h"
#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

using Engine = GearConstraintEngine;

constexpr char kCollocatedMessage[] =
    "Error originates in Mechanical block %s. Pitch circles in gear constraint cannot have collocated geometric "
    "centers. Separate pitch circle centers.";
constexpr char kNoContactMessage[] =
    "Error originates in Mechanical block %s. Pitch circles in gear constraint do not contact each other. Place pitch "
    "circles in contact.";
constexpr char kNotParallelMessage[] =
    "Error originates in Mechanical block %s. The tangent vectors where the pitch circles in the gear constraint "
    "block: %s contact each other are not parallel.";
constexpr char kBothAxesMessage[] =
    "Error originates in Mechanical block %s. Both gear axes lie along the line connecting the two gear centers. In "
    "this configuration, the pitch circles do not contact each other. Check and reconfigure gear constraint.";
constexpr char kPerpendicularMessage[] =
    "Error originates in Mechanical block %s. The gear axes are mutually perpendicular, and one of the axes lies along "
    "the line connecting the two gear centers. In this configuration, the tangent vectors to the pitch circles are "
    "never parallel. Check and reconfigure gear constraint.";

/// Which axis, if any, lies along the line of centres. The first pose decides it for the whole run.
enum class Configuration { Undecided, General, Axis1AlongCentres, Axis2AlongCentres };

struct GearConstraintData : ConstraintData {
  Configuration configuration = Configuration::Undecided;
  Vector3 radial1, radial2;  ///< unit vectors from the centres to the contact point
  Vector3 tangent1;          ///< the way in which a positive turn of gear 1 moves the contact point
  double tangentSign = 0;    ///< its product with that of gear 2: -1 for an external mesh of like axes
  double contactRate = 0;    ///< the slip, as a rate of turn of the contact point about gear 1
};

Configuration decideConfiguration(const Constraint& constraint, const Vector3& axis1, const Vector3& axis2,
                                  const Vector3& centreLine) {
  const double tolerance = constraint.data->machine->angularAssemblyTolerance;
  const bool along1 = norm(cross(axis1, centreLine)) < tolerance;
  const bool along2 = norm(cross(axis2, centreLine)) < tolerance;
  if (!along1 && !along2) return Configuration::General;
  if (along1 && along2) throw setErrorMsg(kBothAxesMessage, {constraint.blockName});
  if (std::abs(dot(axis1, axis2)) < tolerance) throw setErrorMsg(kPerpendicularMessage, {constraint.blockName});
  return along1 ? Configuration::Axis1AlongCentres : Configuration::Axis2AlongCentres;
}

void checkParallel(const Constraint& constraint, const Vector3& tangent1, const Vector3& tangent2) {
  if (norm(cross(tangent1, tangent2)) > constraint.data->machine->angularAssemblyTolerance) {
    throw setErrorMsg(kNotParallelMessage, {constraint.blockName, constraint.blockName});
  }
}

/// The direction that is tangent to both circles where they touch.
Vector3 commonTangent(const Constraint& constraint, const Vector3& axis1, const Vector3& axis2,
                      const Vector3& centreLine) {
  using enum Configuration;
  Configuration& configuration = dataOf<GearConstraintData>(constraint).configuration;
  if (configuration == Undecided) configuration = decideConfiguration(constraint, axis1, axis2, centreLine);
  const Vector3 tangent1 = normalised(cross(axis1, configuration == Axis1AlongCentres ? axis2 : centreLine));
  const Vector3 tangent2 = normalised(cross(axis2, configuration == Axis2AlongCentres ? axis1 : centreLine));
  checkParallel(constraint, tangent1, tangent2);
  return tangent1;
}

/// Each circle has two points with the common tangent, at ±arm from its centre. Returns the signs of the closest pair.
std::pair<double, double> touchingSides(const Constraint& constraint, const Vector3& centres, const Vector3& arm1,
                                        const Vector3& arm2) {
  // In the order of preference among equally close pairs.
  constexpr std::pair<double, double> kPairings[] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  const auto squaredGap = [&](const std::pair<double, double>& signs) {
    const Vector3 gap = centres + signs.second * arm2 - signs.first * arm1;
    return dot(gap, gap);
  };
  const auto closest = std::ranges::min(kPairings, {}, squaredGap);

  // It is the square of the gap that must be within the tolerance. Stored models rely on this slack.
  if (squaredGap(closest) > constraint.data->machine->linearAssemblyTolerance) {
    throw setErrorMsg(kNoContactMessage, {constraint.blockName});
  }
  return closest;
}

template <int Dim>
void findContact(Constraint& constraint, bool /*isMajorTimeStep*/) {
  const Engine& engine = engineOf<Engine>(constraint);
  GearConstraintData& data = dataOf<GearConstraintData>(constraint);
  const Vector3 axis1 = rotate<Dim>(constraint.joint1->data->rotation, vectorOf(engine.axis1));
  const Vector3 axis2 = rotate<Dim>(constraint.joint2->data->rotation, vectorOf(engine.axis2));
  const double radius1 = scalarOf(engine.radius1);
  const double radius2 = scalarOf(engine.radius2);

  // The common tangent is normal to the line of centres.
  const Vector3 centres = -embed(Sides<Dim>(constraint).separation().value);
  if (norm(centres) < data.machine->linearAssemblyTolerance) {
    throw setErrorMsg(kCollocatedMessage, {constraint.blockName});
  }
  const Vector3 tangent = commonTangent(constraint, axis1, axis2, normalised(centres));

  // The circles touch where both have that tangent.
  const Vector3 radial1 = normalised(cross(tangent, axis1));
  const Vector3 radial2 = normalised(cross(tangent, axis2));
  const auto [sign1, sign2] = touchingSides(constraint, centres, radius1 * radial1, radius2 * radial2);
  data.radial1 = sign1 * radial1;
  data.radial2 = sign2 * radial2;
  constraint.locate->r1 += radius1 * data.radial1;
  constraint.locate->r2 += radius2 * data.radial2;

  // There the gears' positive turns run the same way or against each other.
  data.tangent1 = cross(axis1, data.radial1);
  const Vector3 tangent2 = cross(axis2, data.radial2);
  checkParallel(constraint, data.tangent1, tangent2);
  data.tangentSign = dot(data.tangent1, tangent2);
}

void measureSlip(Constraint& constraint) {
  const Engine& engine = engineOf<Engine>(constraint);
  GearConstraintData& data = dataOf<GearConstraintData>(constraint);
  const double slip = -dot(data.tangent1, Sides<3>(constraint).separation().rate);

  // The lever vanishes when the second centre lies on the first axis.
  const double lever = scalarOf(engine.radius1) - scalarOf(engine.radius2) * dot(data.radial1, data.radial2);
  data.contactRate = std::abs(lever) > data.machine->linearAssemblyTolerance ? slip / lever : 0;
}

/// A gear's angle against the body that both walks lead to.
double walkedAngle(int count, const int32_t* signs, Joint* const* joints) {
  double angle = 0;
  for (int i = 0; i < count; ++i) angle += signs[i] * joints[i]->data->positions[0];
  return angle;
}

/// The difference of the arcs that the two circles have rolled.
double rolledError(const Engine& engine, double tangentSign) {
  return scalarOf(engine.radius1) * walkedAngle(engine.nWalk1, engine.sign1, engine.joint1) -
         tangentSign * scalarOf(engine.radius2) * walkedAngle(engine.nWalk2, engine.sign2, engine.joint2);
}

struct Gear {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const Engine& engine = engineOf<Engine>(constraint);
    const GearConstraintData& data = dataOf<GearConstraintData>(constraint);
    Rated<Vector3> tangent = turningAt(constraint.joint1->algebra->bodyTwist.angular, data.tangent1);
    tangent.rate -= data.contactRate * data.radial1;

    // Without the walks the angles are unknown, and only the velocities can be tied.
    const bool holonomic = engine.foundHolonomicWalkPath;
    const Measure<3> error{{holonomic ? rolledError(engine, data.tangentSign) : 0}, bySliding(tangent)};
    rows.length(error, engine.scale, {holonomic ? RowCode::Holonomic : RowCode::Nonholonomic});
  }
};

bool isNormalToPlane(const qvArrayRead* axis) { return std::abs(axis->real[2]) == 1 && norm(vectorOf(axis)) == 1; }

}  // namespace

template <int Dim>
void createGearEngineConstraint(Constraint& constraint, Mechanism& mechanism) {
  GearConstraintData& data = createConstraintData<GearConstraintData>(constraint, mechanism, 1);
  if constexpr (Dim == 2) {
    const Engine& engine = engineOf<Engine>(constraint);
    if (!isNormalToPlane(engine.axis1) || !isNormalToPlane(engine.axis2)) {
      engineAssert("isNormalToPlane(axis)", "Gear axes in 2D should be [0 0 +-1]");
    }
    data.configuration = Configuration::General;
  }

  using enum Method;
  const MethodInstaller install(mechanism);
  ConstraintMethodTable& methods = *constraint.methods;
  install(methods.positionParameters, computeGearPositionParameters, findContact<Dim>);
  install(methods.velocityParameters, computeGearVelocityParameters, measureSlip);
  installEquations<Gear>(methods, install,
                         {testGearEquations, gearConstraintPositionEquations, gearConstraintVelocityEquations,
                          gearConstraintAccelerationEquations});
  installReactionOutputs<Dim, Engine>(constraint, install, gearConstraintDynamicOutputs);
}

template void createGearEngineConstraint<2>(Constraint&, Mechanism&);
template void createGearEngineConstraint<3>(Constraint&, Mechanism&);

}  // namespace dynacore
