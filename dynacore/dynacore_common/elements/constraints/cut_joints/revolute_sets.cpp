// The rotational rows and the angles of a cut general joint, for each number of revolute primitives.
#include <algorithm>

#include "dynacore/dynacore3d/quaternion.h"
#include "dynacore/dynacore_common/elements/constraints/cut_joints/general_constraint.h"
#include "dynacore/dynacore_common/elements/primitives/chain.h"
#include "dynacore/dynacore_common/numerics/rotations.h"

namespace dynacore {
namespace {

constexpr char kNoSingleAngleMessage[] =
    "Error originates in Mechanical block %s. Unable to compute rotation angle of this revolute joint. Check for "
    "singularities.";
constexpr char kNoDoubleAngleMessage[] =
    "Error originates in Mechanical block %s. Unable to compute rotation angle of a revolute joint in this block. "
    "Check for singularities. Check Simulation Parameters.";
constexpr char kGimbalLockMessage[] =
    "Error originates in Mechanical block %s. Unable to compute rotation angles of this joint. Check for "
    "singularities. Check Simulation Parameters.";

/// Writes the own row of the i-th revolute primitive, if it has one. `heading()` says where the bodies stand.
template <int Dim, Pass P, class GetHeading>
void writeOwnRow(RowWriter<P>& rows, const GeneralConstraintData& data, int i, GetHeading heading) {
  // drivingInfo is indexed by the place in the primitive list, while `i` counts revolutes.
  const RowKind kind = data.drivingInfo[data.revolutes[i]];
  // The heading comes as a callable so that it is evaluated only when there is a row to write. For
  // three revolutes that also avoids a division by the middle angle's cosine.
  if (beginOwnRow(rows, kind)) writeHeldAngle(rows, kind, data.coordinate<Dim>(data.revolute(i)), heading());
}

/// Measures the angle of the i-th revolute primitive, if it is free, from a multiple of its cosine and of its sine.
void measureAngle(const Constraint& constraint, int i, double cosine, double sine, const char* singularMessage) {
  GeneralConstraintData& data = generalData(constraint);
  // A held angle keeps its coordinate. Leaving before the next test also means that a held joint
  // does not fail in a pose where the angle could not be measured.
  if (data.isHeld(data.revolute(i))) return;
  // atan2 would quietly return an angle for two zeros, so this pose has to be caught first.
  if (cosine == 0 && sine == 0) throw setErrorMsg(singularMessage, {constraint.blockName});
  // A common positive factor cancels in atan2, so the caller need not normalise: 0 and 2 give a
  // quarter turn just as 0 and 1 do.
  data.setFreePosition(data.revolute(i), std::atan2(sine, cosine));
}

template <int Dim>
void measureAngle(const Constraint& constraint, int i, const Heading<Dim>& heading, const char* singularMessage) {
  measureAngle(constraint, i, heading.cosine.value(), heading.sine.value(), singularMessage);
}

/// No relative rotation.
template <int Dim>
struct ZeroRevolute {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const Sides<Dim> sides(constraint);
    const auto [x, y, z] = Matrix3::identity().columns;
    // The rotational rows come after the translational ones, so the writer is moved past those
    // first.
    rows.skip(generalData(constraint).translationalRowCount);
    if constexpr (Dim == 3) {
      // For a small relative turn by angles p, q, r about x, y, z, the three rows are close to -p,
      // -q, -r. The middle one is negated to give it the same sign as the others. In the plane
      // only the turn about z is possible, which leaves the last row.
      rows.angle(cosine(sides.onBase(y), sides.onFollower(z)));
      rows.angle(-cosine(sides.onBase(x), sides.onFollower(z)));
    }
    rows.angle(cosine(sides.onBase(x), sides.onFollower(y)));
  }
};

/// One axis, common to both bodies.
template <int Dim>
struct SingleRevolute {
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const GeneralConstraintData& data = generalData(constraint);
    const Sides<Dim> sides(constraint);
    rows.skip(data.translationalRowCount);
    // These rows keep the axis common to both bodies. In the plane the axis cannot tilt, so there
    // are none.
    if constexpr (Dim == 3) rows.angles(misalignment(sides, data.revoluteNormals, data.revolute(0).axis));
    writeOwnRow<Dim>(rows, data, 0, [&] { return headingAbout(sides, data.revoluteNormals); });
  }

  [[gnu::flatten]] static void measure(Constraint& constraint) {
    // Relies on the stored normals, which arrangePrimitives fills in when there is exactly one
    // revolute.
    const Heading<Dim> heading = headingAbout(Sides<Dim>(constraint), generalData(constraint).revoluteNormals);
    measureAngle(constraint, 0, heading, kNoSingleAngleMessage);
  }
};

/// One axis on each body, at a fixed angle to each other.
class DoubleRevolute {
 public:
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const GeneralConstraintData& data = generalData(constraint);
    const DoubleRevolute set(constraint);
    rows.skip(data.translationalRowCount);
    // The permanent row: the angle between the base's axis and the follower's must keep its drawn
    // cosine. The two turns do not change that angle, so the row needs neither coordinate.
    rows.angle(angleError(cosine(set.baseAxis(), set.followerAxis()), set.cosine_));
    writeOwnRow<3>(rows, data, 0, [&] { return set.firstHeading(); });
    writeOwnRow<3>(rows, data, 1, [&] { return set.secondHeading(); });
  }

  [[gnu::flatten]] static void measure(Constraint& constraint) {
    const DoubleRevolute set(constraint);
    // Has to come first, because the second measurement reads this coordinate back from the data.
    measureAngle(constraint, 0, set.firstHeading(), kNoDoubleAngleMessage);

    // The second angle is what is left of the relative rotation once the first coordinate's turn is undone. Where that
    // coordinate is held and the bodies lag behind it, the lag shows in the second angle too.
    const GeneralConstraintData& data = generalData(constraint);
    const double firstAngle = data.positionCoordinates[data.revolute(0).position];
    const Matrix3 relative = transposed(constraint.joint1->data->rotation) * constraint.joint2->data->rotation;
    // With the first turn undone, what remains is the second turn applied to first_. The second
    // angle is therefore how far first_ has swung about second_.
    const Vector3 swung = transposeTimes(axisAngleToRotation(set.first_, firstAngle), relative * set.first_);
    // This points along second_ × first_, the way first_ starts to move in a positive turn. With
    // first_ = x and second_ = y it is -z; a quarter turn about y takes x to -z, so the cosine
    // part is 0, the sine part is 1 and the angle is +90 degrees.
    const Vector3 normal = normalised(cross(set.second_, set.first_));
    measureAngle(constraint, 1, dot(swung, cross(normal, set.second_)), dot(swung, normal), kNoDoubleAngleMessage);
  }

 private:
  explicit DoubleRevolute(const Constraint& constraint)
      : sides_(constraint),
        first_(generalData(constraint).revolute(0).axis),
        second_(generalData(constraint).revolute(1).axis),
        cosine_(dot(first_, second_)),
        sineSquared_(1 - cosine_ * cosine_) {
    // normal() divides by this value, so parallel axes must be rejected before a heading is built.
    if (sineSquared_ <= 0) throw axesAligned(PRIMITIVE_REVOLUTE, constraint.blockName);
  }

  Direction<3> baseAxis() const { return sides_.onBase(first_); }
  Direction<3> followerAxis() const { return sides_.onFollower(second_); }
  // The length is one over the sine of the angle between the axes, not 1. It makes the headings
  // true cosines and sines for oblique axes as well, so they can be used in rows directly.
  Vector3 normal() const { return cross(first_, second_) / sineSquared_; }

  // Each angle is how far the other body's axis has swung about this one.
  Heading<3> firstHeading() const {
    // At a zero angle the follower's axis is second_, and its product with this vector is
    // sineSquared_ / sineSquared_ = 1, while the sine below is 0.
    return {cosine(sides_.onBase(cross(normal(), first_)), followerAxis()),
            cosine(sides_.onBase(normal()), followerAxis())};
  }
  Heading<3> secondHeading() const {
    // Here the base's axis is watched from the follower, where it swings backwards in a positive
    // turn. Since normal() follows first_ × second_ and not the reverse, the sine still comes out
    // positive.
    return {cosine(baseAxis(), sides_.onFollower(cross(second_, normal()))),
            cosine(baseAxis(), sides_.onFollower(normal()))};
  }

  Sides<3> sides_;
  Vector3 first_, second_;
  // cosine_ is computed from the two axes and sineSquared_ from cosine_. Members are initialised
  // in the order of declaration, so this order has to stay.
  double cosine_, sineSquared_;
};

/// Cardan angles about a right-handed triad.
class TripleRevolute {
 public:
  template <Pass P>
  static void write(Constraint& constraint, RowWriter<P>& rows) {
    const GeneralConstraintData& data = generalData(constraint);
    const TripleRevolute set(constraint);
    // Three revolutes leave no permanent rotational rows. A pass without slopes checks the middle
    // angle even when no row is owned; a pass with slopes checks it only inside the rows that it
    // writes.
    if constexpr (!needsSlopes(P)) set.checkMiddleCosine(constraint);
    rows.skip(data.translationalRowCount);
    writeOwnRow<3>(rows, data, 0, [&] {
      set.checkMiddleCosine(constraint);
      return set.firstHeading();
    });
    const RowKind middle = data.drivingInfo[data.revolutes[1]];
    if (beginOwnRow(rows, middle)) {
      set.checkMiddleCosine(constraint);
      // In the triad's axes, entry (0, 2) of the relative rotation is the sine of the middle
      // angle, so this row needs no division.
      rows.angle(set.entry(0, 2) - sin(set.middleAngle()), middle);
    }
    writeOwnRow<3>(rows, data, 2, [&] {
      set.checkMiddleCosine(constraint);
      return set.thirdHeading();
    });
  }

  [[gnu::flatten]] static void measure(Constraint& constraint) {
    GeneralConstraintData& data = generalData(constraint);
    // With all three angles held there is nothing to measure, and the test for aligned outer axes
    // is skipped as well.
    if (std::ranges::all_of(data.revolutes, [&](int place) { return data.isHeld(data.primitives.list[place]); }))
      return;

    // The outer axes must stay apart; the root is the distance between them.
    const TripleRevolute set(constraint);
    // Rounding can carry the entry slightly past 1, where the root and asin below would give NaN.
    const double sine = std::clamp(set.entry(0, 2).value(), -1.0, 1.0);
    // The absolute value covers outer axes that are aligned as well as opposed. With the middle
    // angle at 89 degrees the root is about 0.0175, the remaining degree in radians, so it
    // compares directly with an angular tolerance.
    if (std::sqrt(2 * (1 - std::abs(sine))) < data.primitives.angularTolerance()) {
      throw setErrorMsg(kGimbalLockMessage, {constraint.blockName});
    }
    // The middle angle must be stored before the outer two, whose headings divide by its cosine.
    // asin stays within a quarter turn either way, where the cosine is not negative, so the
    // division does not flip the outer angles.
    data.setFreePosition(data.revolute(1), std::asin(sine));
    data.setFreePosition(data.revolute(0), set.firstHeading().angle());
    data.setFreePosition(data.revolute(2), set.thirdHeading().angle());
  }

 private:
  explicit TripleRevolute(const Constraint& constraint) : sides_(constraint), data_(generalData(constraint)) {}

  /// Of the relative rotation, in the triad's axes.
  Measure<3> entry(int i, int j) const {
    // Row i belongs to the base and column j to the follower. With the bodies aligned as drawn,
    // this is the identity matrix.
    return cosine(sides_.onBase(data_.revolute(i).axis), sides_.onFollower(data_.revolute(j).axis));
  }
  Measure<3> middleAngle() const { return data_.coordinate<3>(data_.revolute(1)); }

  /// The rows divide by the cosine of the middle angle.
  void checkMiddleCosine(const Constraint& constraint) const {
    if (std::cos(middleAngle().value()) == 0) throw axesAligned(PRIMITIVE_REVOLUTE, constraint.blockName);
  }

  Heading<3> outerHeading(const Measure<3>& cosine, const Measure<3>& sine) const {
    // The entries passed in carry the middle angle's cosine as a factor. With a middle angle of 60
    // degrees and a first angle of 30, they are 0.433 and 0.25; divided by 0.5 they become 0.866
    // and 0.5.
    const Measure<3> divisor = cos(middleAngle());
    return {cosine / divisor, sine / divisor};
  }
  Heading<3> firstHeading() const { return outerHeading(entry(2, 2), -entry(1, 2)); }
  Heading<3> thirdHeading() const { return outerHeading(entry(0, 0), -entry(0, 1)); }

  Sides<3> sides_;
  const GeneralConstraintData& data_;
};

/// Measures a spherical primitive, which has no rows.
void measureQuaternion(Constraint& constraint) {
  GeneralConstraintData& data = generalData(constraint);
  if (!data.tracksCoordinates) return;
  const GeneralJointEngine& engine = engineOf<GeneralJointEngine>(constraint);
  // A drawn rotation of the joint's frame on a body is optional. Without one, the body's own
  // rotation is used.
  const auto frameOn = [](const Joint& joint, const qvArrayRead* drawn) {
    return isPresent(drawn) ? joint.data->rotation * matrixOf(drawn) : joint.data->rotation;
  };
  // Kept in the primitives as well as used here, so it must be refreshed before the relative
  // rotation is formed.
  data.primitives.inboardRotation = frameOn(*constraint.joint1, engine.inboardT);
  const Matrix3 relative = transposed(data.primitives.inboardRotation) * frameOn(*constraint.joint2, engine.outboardT);

  // The result is dereferenced without a test for the end of the list. This function is installed
  // only when a spherical primitive is present.
  const Primitive& ball = *std::ranges::find(data.primitives.list, PRIMITIVE_SPHERICAL, &Primitive::kind);
  double* quaternion = &data.positionCoordinates[ball.position];
  transformToQuaternion(relative, Quaternion::from(quaternion)).copyTo(quaternion);
}

}  // namespace

template <int Dim>
void installRevoluteSet(Constraint& constraint, const MethodInstaller& install) {
  using enum Method;
  GeneralConstraintData& data = generalData(constraint);
  PrimitiveSetMethods& set = data.rotational;
  const int count = data.revolutes.size();
  // Must be tested before the plain zero case, which would otherwise lock the rotation that the
  // spherical primitive leaves free. No equations are installed here, only the measurement.
  if (count == 0 && data.primitives.any(&Primitive::isSpherical)) {
    install(set.coordinates, computeQuaternion, measureQuaternion);
  } else if (count == 0) {
    // Nothing can turn, so there are equations but no angle to measure.
    installEquations<ZeroRevolute<Dim>>(set, install,
                                        {testZeroRevoluteEquations, zeroRevolutePositionEquations,
                                         zeroRevoluteVelocityEquations, zeroRevoluteAccelerationEquations});
  } else if (count == 1) {
    install(set.coordinates, computeSingleRevoluteAngle, SingleRevolute<Dim>::measure);
    installEquations<SingleRevolute<Dim>>(set, install,
                                          {testSingleRevoluteEquations, singleRevolutePositionEquations,
                                           singleRevoluteVelocityEquations, singleRevoluteAccelerationEquations});
  } else if (count == 2 && Dim == 3) {
    // DoubleRevolute and TripleRevolute exist for space only. In the plane, two or more revolutes
    // end in the assertion below.
    install(set.coordinates, computeDoubleRevoluteAngles, DoubleRevolute::measure);
    installEquations<DoubleRevolute>(set, install,
                                     {testDoubleRevoluteEquations, doubleRevolutePositionEquations,
                                      doubleRevoluteVelocityEquations, doubleRevoluteAccelerationEquations});
  } else if (count == 3 && Dim == 3) {
    install(set.coordinates, computeTripleRevoluteAngles, TripleRevolute::measure);
    installEquations<TripleRevolute>(set, install,
                                     {testTripleRevoluteEquations, tripleRevolutePositionEquations,
                                      tripleRevoluteVelocityEquations, tripleRevoluteAccelerationEquations});
  } else {
    engineAssert("0", "Unexpected number of revolute primitives");
  }
}

template void installRevoluteSet<2>(Constraint&, const MethodInstaller&);
template void installRevoluteSet<3>(Constraint&, const MethodInstaller&);

}  // namespace dynacore
