// The translational rows and the travels of a cut general joint, for each number of prismatic primitives. The
// separation d is split into a part along the sliding axes, which gives the travels, and a rest, which must vanish.
#include "dynacore/dynacore_common/elements/constraints/cut_joints/general_constraint.h"
#include "dynacore/dynacore_common/elements/primitives/chain.h"

namespace dynacore {
namespace {

// The rate is the one that the velocity computation stored last. Hinges need it, and a slide
// between turns makes sure that it is tracked.
Rated<Vector3> ratedAxis(const Primitive& primitive) { return {primitive.worldAxis, primitive.worldAxisRate}; }

/// The first of two or three turns, or the last of three taken backwards. A turn's rate is the relative angular
/// velocity's component in the basis of the turns' axes.
[[gnu::noinline]] Hinge hingeOf(const GeneralConstraintData& data, Carrier carrier) {
  // Needs at least two revolutes, which holds for a carrier that lies between turns.
  const Rated<Vector3> first = ratedAxis(data.revolute(0));
  const Rated<Vector3> second = ratedAxis(data.revolute(1));
  // With two revolutes, their cross product completes the basis. The volume is then the squared
  // length of that product, which is nonzero unless the axes are parallel.
  const Rated<Vector3> third = data.revolutes.size() == 3 ? ratedAxis(data.revolute(2)) : cross(first, second);
  const Rated<double> volume = dot(cross(first, second), third);
  // Dotting the relative angular velocity with this second vector gives the first turn's rate,
  // because the vector is perpendicular to the other two axes and has a product of 1 with the
  // first. For axes x, y, z it is simply x.
  if (carrier == Carrier::AfterFirstTurn) return {first, cross(second, third) / volume};
  // Reached with three revolutes only, so `third` is a real axis here. Going from the follower
  // back to the frame before the last turn reverses that turn, hence the minus sign.
  return {-third, cross(first, second) / volume};
}

/// The frame that carries one prismatic primitive.
template <int Dim>
class Slide {
 public:
  // `i` counts among the prismatics, while place_ is the position in the list of all primitives,
  // which is how carriers are indexed.
  Slide(const Constraint& constraint, int i)
      : constraint_(constraint), data_(generalData(constraint)), place_(data_.prismatics[i]) {
    // Otherwise hinge_ stays unused, and direction() passes a null pointer instead.
    if (isBetweenTurns()) hinge_ = hingeOf(data_, carrier());
  }

  Direction<Dim> axis() const { return direction(data_.primitives.list[place_].axis); }

  /// The direction refers to this object's hinge.
  Direction<Dim> direction(const Vector3& drawn) const {
    // A frame between turns is assigned to the body from which its direction is computed: the base
    // after the first turn, the follower before the last. The hinge accounts for the turn in
    // between.
    const bool nearBase = carrier() == Carrier::Base || carrier() == Carrier::AfterFirstTurn;
    return {turningAt(angularInDim<Dim>(angularVelocityOf(constraint_, carrier())),
                      inDim<Dim>(carried(constraint_, carrier(), drawn))),
            nearBase ? Side::Base : Side::Follower, isBetweenTurns() ? &hinge_ : nullptr};
  }

 private:
  Carrier carrier() const { return data_.carriers[place_]; }
  bool isBetweenTurns() const { return carrier() == Carrier::AfterFirstTurn || carrier() == Carrier::BeforeLastTurn; }

  const Constraint& constraint_;
  const GeneralConstraintData& data_;
  int place_;
  Hinge hinge_;
};

template <int Dim>
Measure<Dim> checkedDivisor(const Constraint& constraint, const Measure<Dim>& divisor) {
  // Written as a negated comparison so that NaN is rejected along with zero.
  if (!(std::abs(divisor.value()) > 0)) throw axesAligned(PRIMITIVE_PRISMATIC, constraint.blockName);
  return divisor;
}

/// The component of d along the i-th of `Count` axes, in their basis.
template <int Dim, int Count>
Measure<Dim> componentAlong(const Constraint& constraint, int i) {
  const Rated<Vector<Dim>> d = Sides<Dim>(constraint).separation();
  // The slides here are named variables because a direction may point to its slide's hinge, so the
  // slide must live until the result is computed.
  const Slide<Dim> own(constraint, i);
  const Direction<Dim> a = own.axis();
  if constexpr (Count == 1) {
    return along(a, d);
  } else if constexpr (Count == 2) {
    const Slide<Dim> other(constraint, 1 - i);
    const Direction<Dim> b = other.axis();
    const Measure<Dim> c = cosine(a, b);
    // Plain projections overlap when the axes are oblique, and this removes the overlap. With c =
    // 0.5 and d = 2a + 3b, the projections are 3.5 and 4, and (3.5 - 0.5 * 4) / 0.75 = 2. A part
    // of d normal to both axes has no effect.
    return (along(a, d) - c * along(b, d)) / checkedDivisor(constraint, 1 - c * c);
  } else {
    const Slide<3> next(constraint, (i + 1) % 3);
    const Slide<3> last(constraint, (i + 2) % 3);
    const Direction<3> b = next.axis();
    const Direction<3> c = last.axis();
    // Cramer's rule: the parts of d along b and c add nothing to volume(b, c, d), so the quotient
    // is the coefficient of a. The indices wrap around, so the same formula serves each of the
    // three slides.
    return volume(b, c, d) / checkedDivisor(constraint, volume(b, c, a));
  }
}

/// The components of d across the axes.
template <int Dim, int Count, Pass P>
void writePermanentRows(const Constraint& constraint, RowWriter<P>& rows, double scale) {
  // Zero slides give Dim rows, one gives Dim - 1, and two in space give one. With as many slides
  // as dimensions no branch applies and nothing is written, since the axes then span the whole
  // space.
  const Rated<Vector<Dim>> d = Sides<Dim>(constraint).separation();
  if constexpr (Count == 0) {
    for (const Measure<Dim>& component : components(d)) rows.length(component, scale);
  } else if constexpr (Count == 1) {
    const Slide<Dim> slide(constraint, 0);
    const Normals& normals = generalData(constraint).prismaticNormals;
    // The normals are carried by the same frame as the slide's axis, so they stay perpendicular to
    // it as the joint turns.
    for (int i = 0; i < Dim - 1; ++i) rows.length(along(slide.direction(normals[i]), d), scale);
  } else if constexpr (Count < Dim) {
    const Slide<3> first(constraint, 0);
    const Slide<3> second(constraint, 1);
    const Direction<3> a = first.axis();
    const Direction<3> b = second.axis();
    const Measure<3> c = cosine(a, b);
    // The volume is the distance of d from the plane of the axes times the sine of the angle
    // between them. Dividing by that sine leaves a true length: axes 30 degrees apart and an
    // offset of 0.2 give 0.1 / 0.5 = 0.2.
    rows.length(volume(a, b, d) / checkedDivisor(constraint, sqrt(1 - c * c)), scale);
  }
}

template <int Dim, int Count>
struct PrismaticSet {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const GeneralConstraintData& data = generalData(constraint);
    const double scale = engineOf<GeneralJointEngine>(constraint).scale;
    writePermanentRows<Dim, Count>(constraint, rows, scale);
    // Must be a compile-time test, because componentAlong with a count of 0 would fall into its
    // three-axis branch.
    if constexpr (Count > 0) {
      for (int i = 0; i < data.prismatics.size(); ++i) {
        // drivingInfo is indexed by the place in the whole primitive list, not by the number of
        // the slide.
        const RowKind kind = data.drivingInfo[data.prismatics[i]];
        if (!beginOwnRow(rows, kind)) continue;
        const Measure<Dim> travel = data.coordinate<Dim>(data.prismatic(i)) + data.prismatic(i).offset;
        // The row vanishes when the component equals minus the travel. With an offset of 0.5 and a
        // coordinate of 0.2, the component must be -0.7.
        rows.length(componentAlong<Dim, Count>(constraint, i) + travel, scale, kind);
      }
    }
  }

  // The inverse of the own row: a component of -0.7 with an offset of 0.5 gives a position of 0.2.
  // The axes must be up to date, so the angles are measured before this runs.
  [[gnu::flatten]] static void measure(Constraint& constraint) {
    GeneralConstraintData& data = generalData(constraint);
    for (int i = 0; i < data.prismatics.size(); ++i) {
      const Primitive& slide = data.prismatic(i);
      data.setFreePosition(slide, -componentAlong<Dim, Count>(constraint, i).value() - slide.offset);
    }
  }
};

}  // namespace

template <int Dim>
void installPrismaticSet(Constraint& constraint, const MethodInstaller& install) {
  using enum Method;
  PrimitiveSetMethods& set = generalData(constraint).translational;
  const int count = generalData(constraint).prismatics.size();
  // Without slides there is no travel to measure, so the coordinates slot gets no function.
  if (count == 0) {
    installEquations<PrismaticSet<Dim, 0>>(set, install,
                                           {testZeroPrismaticEquations, zeroPrismaticPositionEquations,
                                            zeroPrismaticVelocityEquations, zeroPrismaticAccelerationEquations});
  } else if (count == 1) {
    install(set.coordinates, computeSinglePrismaticDisplacement, PrismaticSet<Dim, 1>::measure);
    installEquations<PrismaticSet<Dim, 1>>(set, install,
                                           {testSinglePrismaticEquations, singlePrismaticPositionEquations,
                                            singlePrismaticVelocityEquations, singlePrismaticAccelerationEquations});
  } else if (count == 2) {
    install(set.coordinates, computeDoublePrismaticDisplacements, PrismaticSet<Dim, 2>::measure);
    installEquations<PrismaticSet<Dim, 2>>(set, install,
                                           {testDoublePrismaticEquations, doublePrismaticPositionEquations,
                                            doublePrismaticVelocityEquations, doublePrismaticAccelerationEquations});
  } else if (count == 3 && Dim == 3) {
    // This is an ordinary `if`, so its body is compiled for the plane too. That is why the
    // dimension is spelled out as 3 rather than passed as Dim.
    install(set.coordinates, computeTriplePrismaticDisplacements, PrismaticSet<3, 3>::measure);
    installEquations<PrismaticSet<3, 3>>(set, install,
                                         {testTriplePrismaticEquations, triplePrismaticPositionEquations,
                                          triplePrismaticVelocityEquations, triplePrismaticAccelerationEquations});
  } else {
    engineAssert("0", "Unexpected number of prismatic primitives");
  }
}

template void installPrismaticSet<2>(Constraint&, const MethodInstaller&);
template void installPrismaticSet<3>(Constraint&, const MethodInstaller&);

}  // namespace dynacore
