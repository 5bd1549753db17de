/*
 * Works out where the end of a chain of primitives lies and how it moves. Two functions turn the
 * span between the attachment points into offsets along the slide or screw axes, and reject a
 * geometry that the axes cannot reach. During motion, two matching walks from the end to the start
 * build the unit motions and their rates from the world axes, which the caller must have brought
 * up to date.
 */
#include "dynacore/dynacore_common/elements/primitives/chain.h"

namespace dynacore {
namespace {

constexpr char kDrawnAlignedMessage[] =
    "Error originates in Mechanical block %s. Prismatic axes in this joint are aligned, within tolerance. Motion is "
    "singular. Reconfigure prismatic axes to be not aligned.";
constexpr char kOffAxesMessage[] =
    "Error originates in Mechanical block %s. Coordinate systems attached to this joint must lie on the prismatic axis "
    "(1 axis) or in the plane of the prismatic axes (2 axes). If joint has no prismatic axes, attachment coordinate "
    "systems must be collocated, within tolerances.";
constexpr char kOffScrewAxisMessage[] =
    "Error originates in Mechanical block %s. Coordinate systems connected to this screw joint both must be on screw "
    "axis, within tolerance.";
constexpr char kPrismaticAlignedMessage[] =
    "Error originates in Mechanical block %s. Prismatic axes in this joint are aligned, within tolerance. Motion is "
    "singular. Consider using another joint or a (massless) body between the aligned axes.";
constexpr char kRevoluteAlignedMessage[] =
    "Error originates in Mechanical block %s. Revolute axes in this joint are aligned, within tolerance. Motion is "
    "singular. Consider using another joint or a (massless) body between the aligned axes.";

using Axes = FixedList<Vector3, kMaxPrimitives>;

Axes axesOf(const Primitives& primitives, PrimitiveCode kind, Vector3 Primitive::* which) {
  Axes axes;
  for (const Primitive& primitive : primitives.list) {
    if (primitive.kind == kind) axes.push_back(primitive.*which);
  }
  return axes;
}

// For unit axes the length of the cross product is the sine of the angle between them, so opposite
// axes count as aligned too: x and -x give 0.
bool anyPairAligned(const Axes& axes, double tolerance) {
  for (int i = 0; i < axes.size(); ++i) {
    for (int j = i + 1; j < axes.size(); ++j) {
      if (norm(cross(axes[i], axes[j])) < tolerance) return true;
    }
  }
  return false;
}

double tripleProduct(const Vector3& a, const Vector3& b, const Vector3& c) { return dot(a, cross(b, c)); }

/// The coordinates of `span`, or of its projection, in a basis of up to three independent unit axes.
Vector3 coordinatesAlong(const Axes& axes, const Vector3& span) {
  if (axes.empty()) return {};
  if (axes.size() == 1) return {dot(axes[0], span)};

  // Cramer's rule. The normal of two axes completes their basis.
  const Vector3 third = axes.size() == 2 ? cross(axes[0], axes[1]) : axes[2];
  // With axes x and y and a span of (2, 3, 4), the third vector is z and the volumes are 2, 3 and
  // 4 over a divisor of 1. The last number is then the part out of the plane, which is no slide's
  // travel.
  const Vector3 volumes{tripleProduct(span, axes[1], third), tripleProduct(axes[0], span, third),
                        tripleProduct(axes[0], axes[1], span)};
  return volumes / tripleProduct(axes[0], axes[1], third);
}

// The position coordinate is measured from the drawn state, so at zero the travel equals the
// offset.
double travelOf(const Primitive& slide, const PositionArray& positions) {
  return slide.offset + positions[slide.position];
}

}  // namespace

void setPrismaticOffsets(Primitives& primitives, const Vector3& span, const char* blockName) {
  const Axes axes = axesOf(primitives, PRIMITIVE_PRISMATIC, &Primitive::axis);
  if (axes.size() > 3) return engineUnreachable();

  const double tolerance = primitives.angularTolerance();
  // Three axes can be independent pair by pair and still lie in one plane, such as x, y and their
  // bisector. The divisor in coordinatesAlong would then be close to zero.
  const bool coplanar = axes.size() == 3 && std::abs(tripleProduct(axes[0], axes[1], axes[2])) < tolerance;
  if (coplanar || anyPairAligned(axes, tolerance)) throw setErrorMsg(kDrawnAlignedMessage, {blockName});

  const Vector3 offsets = coordinatesAlong(axes, span);
  Vector3 gap = span;
  int next = 0;
  for (Primitive& primitive : primitives.list) {
    if (primitive.kind != PRIMITIVE_PRISMATIC) continue;
    // The counter steps over slides alone, in the same list order in which axesOf collected them.
    primitive.offset = offsets[next++];
    gap -= primitive.offset * primitive.axis;
  }
  // What the slides leave uncovered must vanish within tolerance; without slides that is the whole
  // span. The negated comparison also throws when the gap is NaN.
  if (!(norm(gap) <= primitives.linearTolerance())) throw setErrorMsg(kOffAxesMessage, {blockName});
}

void setScrewOffset(Primitives& screw, const Vector3& span, const char* blockName) {
  Primitive& turn = screw.list[0];
  turn.offset = dot(turn.axis, span);
  // With axis z and a span of (0, 0.1, 3) the offset is 3, and the remaining 0.1 is held against
  // the tolerance.
  if (!(norm(span - turn.offset * turn.axis) <= screw.linearTolerance())) {
    throw setErrorMsg(kOffScrewAxisMessage, {blockName});
  }
}

EngineError axesAligned(PrimitiveCode kind, const char* blockName) {
  return setErrorMsg(kind == PRIMITIVE_PRISMATIC ? kPrismaticAlignedMessage : kRevoluteAlignedMessage, {blockName});
}

void checkAxesNotAligned(const Primitives& primitives, PrimitiveCode kind, const char* blockName) {
  if (primitives.count(kind) < 2) return;
  if (anyPairAligned(axesOf(primitives, kind, &Primitive::worldAxis), primitives.angularTolerance())) {
    throw axesAligned(kind, blockName);
  }
}

Vector3 chainUnitMotions(const Primitives& primitives, const PositionArray& positions, MotionSubspace& motions) {
  // From the end backwards, so that `arm` sums the slides that lie beyond each primitive.
  Vector3 arm;
  for (int i = primitives.list.size() - 1; i >= 0; --i) {
    const Primitive& primitive = primitives.list[i];
    Motion<3>* motion = &motions[primitive.velocity];
    switch (primitive.kind) {
      case PRIMITIVE_WELD: *motion = {}; break;
      // Take a turn about z followed by a slide along x with offset 1 and position 0.5. The slide
      // is visited first and makes the arm 1.5 x; the turn then moves the end by z × 1.5 x, which
      // is 1.5 y.
      case PRIMITIVE_REVOLUTE: *motion = turnMotion(primitive.worldAxis, arm); break;
      case PRIMITIVE_PRISMATIC:
        *motion = {{}, primitive.worldAxis};
        arm += travelOf(primitive, positions) * primitive.worldAxis;
        break;
      case PRIMITIVE_SPHERICAL:
        // Fills three consecutive entries, one for each component of the angular velocity along
        // the inboard frame's axes.
        for (const Vector3& axis : primitives.inboardRotation.columns) *motion++ = turnMotion(axis, arm);
        break;
    }
  }
  return arm;
}

void chainUnitMotionRates(const Primitives& primitives, const PositionArray& positions, const VelocityArray& velocities,
                          const Vector3& inboardOmega, MotionSubspace& rates) {
  Vector3 arm;
  Vector3 armRate;
  for (int i = primitives.list.size() - 1; i >= 0; --i) {
    const Primitive& primitive = primitives.list[i];
    Motion<3>* rate = &rates[primitive.velocity];
    switch (primitive.kind) {
      case PRIMITIVE_WELD: *rate = {}; break;
      case PRIMITIVE_REVOLUTE:
        *rate = turnMotionRate(primitive.worldAxis, primitive.worldAxisRate, arm, armRate);
        break;
      case PRIMITIVE_PRISMATIC: {
        const double travel = travelOf(primitive, positions);
        *rate = {{}, primitive.worldAxisRate};
        arm += travel * primitive.worldAxis;
        // The product rule on travel times axis: the slide changes length while its axis turns. It
        // needs the same travel as the line above.
        armRate += velocities[primitive.velocity] * primitive.worldAxis + travel * primitive.worldAxisRate;
        break;
      }
      case PRIMITIVE_SPHERICAL:
        for (const Vector3& axis : primitives.inboardRotation.columns) {
          *rate++ = turnMotionRate(axis, cross(inboardOmega, axis), arm, armRate);
        }
        break;
    }
  }
}

}  // namespace dynacore
