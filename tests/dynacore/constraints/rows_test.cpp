// The rows of the drivers, constraints, connectors and disassembled joints, between two tumbling bodies.
#include <gmock/gmock.h>

#include <cmath>

#include "dynacore/dynacore_common/elements/constraints/point_curve.h"
#include "tests/dynacore/constraints/rig.h"

namespace dynacore {
namespace {

using ::testing::HasSubstr;

// Differs from 1, so a residual that carries the factor while its blocks do not, or the reverse,
// fails the derivative check.
constexpr double kScale = 1.7;
constexpr Vector3 kX{1, 0, 0};
constexpr Vector3 kY{0, 1, 0};
constexpr Vector3 kZ{0, 0, 1};

/// Creates a constraint on the rig, and gives the follower a path that satisfies it.
using Build = std::function<void(Rig&)>;

/// The follower is the base after `relative`.
void follow(Rig& rig, const std::function<Pose(const Pose& base, double t)>& relative) {
  // The base path is looked up on every call, so replacing it later moves the follower too.
  rig.follower = [&rig, relative](double t) { return relative(rig.base(t), t); };
}

/// A pose with the orientation of some tumbling body.
Pose tumbled(const Rig& rig, const Pose& pose, double t) { return {rig.tumbling(60)(t).rotation, pose.point}; }

qvArrayRead* unitScaling(Rig& rig) { return rig.array(Vector3{1, 1, 1}); }

void angleDriver(Rig& rig) {
  const Vector3 normal = rig.planar ? kZ : axisNormals(rig.direction(1))[0];
  // The axes are drawn 1.4 rad apart and the follower adds wave(1) about their common normal. The
  // angle therefore stays between 0.9 and 1.9, away from 0 and π, where it has no smooth
  // derivative. The input is only the change from the drawn angle.
  const Vector3 second = axisAngleToRotation(normal, 1.4) * rig.direction(1);
  rig.compile<AngleDriverConstraintEngine>(CONSTRAINT_ANGLE_DRIVER) = {.axis = rig.axes({rig.direction(1), second}),
                                                                       .inputScaling1 = unitScaling(rig)};
  rig.drive(wave(1));
  rig.create();
  follow(rig, [=](const Pose& base, double t) { return base.turned(normal, wave(1)(t)).moved(wave(2)(t) * kX); });
}

void linearDriver(Rig& rig) {
  rig.compile<LinearDriverConstraintEngine>(CONSTRAINT_LINEAR_DRIVER) = {
      .scale = kScale, .axis = rig.array(kY), .inputScaling1 = unitScaling(rig)};
  rig.drive(wave(1));
  rig.create({0.1, 0.5, 0});
  follow(rig, [&](const Pose& base, double t) {
    // The driven y offset is the drawn 0.5 plus the input, so the input counts from the drawn
    // position. The x offset is free, and `tumbled` drops the rotation given here.
    return tumbled(rig, {{}, base.point + Vector3{wave(2)(t), 0.5 + wave(1)(t), 0}}, t);
  });
}

void distanceDriver(Rig& rig) {
  rig.compile<DistanceDriverConstraintEngine>(CONSTRAINT_DISTANCE_DRIVER) = {.scale = kScale,
                                                                             .inputScaling1 = unitScaling(rig)};
  rig.drive(wave(1));
  rig.create(2 * kX);
  // The distance runs from 1.5 to 2.5 and so never reaches zero. The travel is along the
  // follower's own y axis after it has tumbled, as only the length matters.
  follow(rig, [&](const Pose& base, double t) { return tumbled(rig, base, t).moved((2 + wave(1)(t)) * kY); });
}

void parallel(Rig& rig) {
  const Vector3 axis = rig.direction(1);
  // The second axis is drawn in the opposite sense, which must count as parallel as well.
  rig.compile<ParallelConstraintEngine>(CONSTRAINT_PARALLEL) = {.axis = rig.axes({axis, -axis})};
  rig.create();
  follow(rig, [&rig, axis](const Pose& base, double t) {
    // In the plane the axis lies in the plane, so a turn about it would tip the body out; there
    // the follower only slides.
    return base.turned(axis, rig.planar ? 0 : wave(1)(t)).moved(wave(2)(t) * kX);
  });
}

/// Its input is the follower's rate of turn about an axis of the base; its speed along a world axis equals the base's.
void constantVelocity(Rig& rig) {
  const Vector3 axis = rig.turnAxis(1);
  rig.compile<CVConstraintEngine>(CONSTRAINT_CONSTANT_VELOCITY) = {.angularBaseAxisFixedOnBody = true,
                                                                   .angularFollowerAxisFixedOnBody = true,
                                                                   .axis = rig.axes({axis, kX, axis, kX}),
                                                                   .inputScaling1 = unitScaling(rig)};
  // Starting from the first derivative feeds the rate of the signal and its derivative, but not
  // the signal itself.
  rig.drive(wave(1), 1);
  rig.create();
  follow(rig, [=](const Pose& base, double t) {
    // Where the signal grows at 0.2, the follower turns at -0.2 about the axis relative to the
    // base. The offset is along world y only, which keeps the two speeds along x equal.
    return Pose{base.rotation, base.point + wave(2)(t) * kY}.turned(axis, -wave(1)(t));
  });
}

/// The bodies move as one, with the linear axes fixed on them.
void fixedConstantVelocity(Rig& rig) {
  rig.compile<CVConstraintEngine>(CONSTRAINT_CONSTANT_VELOCITY) = {.fixed = true,
                                                                   .linearBaseAxisFixedOnBody = true,
                                                                   .linearFollowerAxisFixedOnBody = true,
                                                                   .axis = rig.axes({kZ, kX, kZ, kX})};
  rig.create();
  // No input is driven here, so evaluate also checks that the fixed form reads none.
  rig.follower = rig.base;
}

// Builds a massless link of length 2 with a revolute at each end. The length, the span given to
// create and the travel in the path must agree, or the residuals do not vanish.
Build revoluteRevolute(const Vector3& first, const Vector3& second) {
  return [first = normalised(first), second = normalised(second)](Rig& rig) {
    rig.compile<RevoluteRevoluteJointEngine>(CONSTRAINT_REVOLUTE_REVOLUTE) = {
        .scale = kScale, .length = rig.number(2), .axis = rig.axes({first, second})};
    rig.create(2 * kX);
    follow(rig, [=](const Pose& base, double t) {
      // The first turn comes before the travel, so the link swings with it; the second turn
      // happens at the link's far end and leaves the point alone.
      return base.turned(first, wave(1)(t)).moved(2 * kX).turned(second, wave(2)(t));
    });
  };
}

void revoluteSpherical(Rig& rig) {
  rig.compile<RevoluteSphericalJointEngine>(CONSTRAINT_REVOLUTE_SPHERICAL) = {
      .scale = kScale, .length = rig.number(2), .axis = rig.axes({rig.direction(1)})};
  rig.create(2 * kX);
  follow(rig, [&](const Pose& base, double t) {
    // The link swings about the base's axis, while the spherical end leaves the follower's
    // orientation free.
    return tumbled(rig, base.turned(rig.direction(1), wave(1)(t)).moved(2 * kX), t);
  });
}

void sphericalSpherical(Rig& rig) {
  rig.compile<SphericalSphericalJointEngine>(CONSTRAINT_SPHERICAL_SPHERICAL) = {.length = rig.number(2),
                                                                                .scale = kScale};
  rig.create(2 * kX);
  follow(rig, [&](const Pose& base, double t) { return tumbled(rig, base.turned(kZ, wave(1)(t)).moved(2 * kX), t); });
}

/// The follower is drawn turned away from where it belongs. It may then turn about and slide along the x axis.
Build disassembled(ConstraintCode kind, double turns, double slides) {
  return [=](Rig& rig) {
    // The follower's axes are drawn as the base's x and y axes turned by this rotation, so the
    // joint starts 2 rad out of line.
    const Matrix3 away = axisAngleToRotation(rig.direction(2), 2.0);
    const std::vector<Vector3> weldAxes{kX, kY, away * kX, away * kY};
    rig.compile<DisassembledConstraintEngine>(kind) = {
        rig.axes(kind == CONSTRAINT_DISASSEMBLED_WELD ? weldAxes : std::vector{kX, away * kX}), kScale};
    // The two ends are also drawn 1 apart, although they coincide on the path unless the joint
    // slides.
    rig.create(kY);
    follow(rig, [=](const Pose& base, double t) {
      const Pose pose = base.moved(slides * wave(1)(t) * kX).turned(kX, turns * wave(2)(t));
      // Undoing the drawn turn carries the follower's axis away * x onto the base's x axis, and
      // likewise for y. `turns` and `slides` are 0 or 1 and switch the joint's free motions on.
      return Pose{pose.rotation * transposed(away), pose.point};
    });

    // Runs the equations for assembly once, on a pose that already fits, before the checks use the
    // ordinary ones. It comes last because evaluate needs both the created constraint and the
    // follower's path.
    rig.constraint.methods->toggleIcEquations(rig.constraint, true);
    rig.evaluate(0);
    rig.constraint.methods->toggleIcEquations(rig.constraint, false);
  };
}

void disassembledSpherical(Rig& rig) {
  rig.compile<DisassembledSphConstraintEngine>(CONSTRAINT_DISASSEMBLED_SPHERICAL) = {kScale};
  rig.create(kY);
  follow(rig, [&](const Pose& base, double t) { return tumbled(rig, base, t); });
}

struct Kind {
  const char* name;
  Build build;
  int spatialRows;
  int planarRows = 0;  ///< 0 for a kind that exists only in space
};

// For the links and joints the count is six less the freedoms left between the bodies: RR leaves
// two turns, hence 4 rows, and RS leaves one turn at the revolute and three at the sphere, hence
// 2. The RR variants put the axes in special positions to each other and to the link, where the
// rows must stay independent.
const Kind kKinds[] = {
    {"angle driver", angleDriver, 1, 1},
    {"linear driver", linearDriver, 1, 1},
    {"distance driver", distanceDriver, 1, 1},
    {"parallel", parallel, 2, 1},
    {"driven constant velocity", constantVelocity, 1, 1},
    {"fixed constant velocity", fixedConstantVelocity, 1, 1},
    {"RR, skew", revoluteRevolute({0.3, 0, 1}, {-0.2, 1, 0.4}), 4},
    {"RR, axes that meet", revoluteRevolute(kZ, {1, 0, 1}), 4},
    {"RR, parallel axes", revoluteRevolute({0.3, 0, 1}, {-0.3, 0, -1}), 4},
    {"RR, first axis along the link", revoluteRevolute(kX, {0.3, 0.2, 1}), 4},
    {"RR, second axis along the link", revoluteRevolute({0.3, 0.2, 1}, -kX), 4},
    {"RS", revoluteSpherical, 2},
    {"SS", sphericalSpherical, 1},
    {"disassembled weld", disassembled(CONSTRAINT_DISASSEMBLED_WELD, 0, 0), 6},
    {"disassembled revolute", disassembled(CONSTRAINT_DISASSEMBLED_REVOLUTE, 1, 0), 5},
    {"disassembled prismatic", disassembled(CONSTRAINT_DISASSEMBLED_PRISMATIC, 0, 1), 5},
    {"disassembled cylindric", disassembled(CONSTRAINT_DISASSEMBLED_CYLINDRIC, 1, 1), 4},
    {"disassembled spherical", disassembledSpherical, 3},
};

TEST(ConstraintRows, HoldOnAnAllowedMotionAndHaveConsistentDerivativesOnAnyOther) {
  for (const Kind& kind : kKinds) {
    for (const int dimensions : {2, 3}) {
      const int rows = dimensions == 2 ? kind.planarRows : kind.spatialRows;
      if (rows == 0) continue;
      SCOPED_TRACE(kind.name + (" in " + std::to_string(dimensions)));
      Rig rig(dimensions);
      kind.build(rig);
      rig.expectSatisfied(rows);

      // This path ignores the constraint, so the residuals and their rates are not zero and the
      // derivative check has something to compare.
      rig.follower = [&](double t) { return rig.tumbling(30)(t).moved(kY); };
      rig.expectConsistentDerivatives();
      // A broken position must be reported, but a constraint on velocity alone has no position to
      // break and reports nothing.
      EXPECT_EQ(rig.constraint.methods->testEquations(rig.constraint), constrainsPosition(rig.rows()[0].code));
    }
  }
}

// The residual must be the angle itself, up to π. A sine would shrink again beyond a right angle
// and vanish for opposite axes.
TEST(ConstraintRows, WhileAssemblingMeasureTheWholeAngleBetweenTwoAxes) {
  for (const ConstraintCode kind : {CONSTRAINT_DISASSEMBLED_WELD, CONSTRAINT_DISASSEMBLED_REVOLUTE}) {
    Rig rig(3);
    disassembled(kind, 0, 0)(rig);
    rig.constraint.methods->toggleIcEquations(rig.constraint, true);
    // The follower's x axis is third in the weld's list of four axes and second in the revolute's
    // list of two.
    const Vector3 drawnAxis = axisOf(engineOf<DisassembledConstraintEngine>(rig.constraint).axis,
                                     kind == CONSTRAINT_DISASSEMBLED_WELD ? 2 : 1);
    rig.follower = rig.tumbling(30);
    const auto angle = [&](double t) {
      return std::acos(dot(rig.base(t).rotation * kX, rig.follower(t).rotation * drawnAxis));
    };
    rig.evaluate(0.3);

    const ConstraintRow row = rig.rows()[3];
    const double rate = dot(row.bodyJacobian1, rig.constraint.joint1->algebra->bodyTwist) +
                        dot(row.bodyJacobian2, rig.constraint.joint2->algebra->bodyTwist);
    EXPECT_NEAR(row.residual, -angle(0.3), 1e-12);
    // The residual is minus the angle, so the blocks times the twists must give minus its rate.
    EXPECT_NEAR(rate, -derivative(angle, 0.3), 1e-6);
    EXPECT_EQ(rig.rows().back().residual, 0);
  }
}

// Each gear turns on a tumbling carrier. In the last two one centre lies on the other gear's axis.
TEST(ConstraintRows, GearsRollOnATumblingCarrier) {
  // `ratio` is the turn of the second gear about `axis2` for each unit that the first turns about
  // z, both relative to the carrier.
  struct Case {
    int dimensions;
    Vector3 axis2;
    double radius1, radius2;
    Vector3 centre2;
    double ratio;
  };
  const Vector3 slanted{0.6, 0, 0.8};
  // The size of the ratio is radius1 / radius2, as in 0.2 / 0.5 = 0.4. In the plane, centres 0.7
  // apart mesh outside and turn in opposite senses, giving -0.4 about equal axes; centres 0.3
  // apart mesh inside and turn the same way, which is again -0.4 about a reversed axis. In the
  // fifth case the gears touch at (0.4, 0, 0), which is 0.4 from the first centre and 0.5 from the
  // second.
  const Case cases[] = {{2, kZ, 0.2, 0.5, 0.7 * kX, -0.4},     {2, -kZ, 0.2, 0.5, -0.3 * kY, -0.4},
                        {3, -kZ, 0.2, 0.5, 0.7 * kY, 0.4},     {3, kX, 0.2, 0.5, {0.2, 0, 0.5}, 0.4},
                        {3, slanted, 0.4, 0.5, 0.3 * kZ, 0.8}, {3, slanted, 0.5, 0.4, 0.3 * slanted, 1.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Rig rig(c.dimensions);
    rig.compile<GearConstraintEngine>(CONSTRAINT_GEAR) = {.scale = kScale,
                                                          .radius1 = rig.number(c.radius1),
                                                          .radius2 = rig.number(c.radius2),
                                                          .axis1 = rig.array(kZ),
                                                          .axis2 = rig.array(c.axis2)};
    rig.create(c.centre2);
    // The path is copied first, since the new base calls it and would otherwise call itself
    // without end.
    const Path carrier = rig.base;
    rig.base = [&](double t) { return carrier(t).turned(kZ, wave(1)(t)); };
    rig.follower = [&](double t) { return carrier(t).moved(c.centre2).turned(c.axis2, c.ratio * wave(1)(t)); };
    rig.expectSatisfied(1);
  }
}

/// The point slides on the curve (s, s², s³), drawn askew on a tumbling follower. In the plane it is a parabola.
class SlidingPoint : public Rig {
 public:
  explicit SlidingPoint(int dimensions) : Rig(dimensions) {
    const double twist = planar ? 0 : 1;
    const auto pieces = [&](double first, double second) { return array(std::vector{first, second})->real; };
    // Each coordinate has four coefficients for each of two pieces, highest power first, in the
    // distance u from the piece's start. With s = 0.5 + u, s² is u² + u + 0.25 and s³ is u³ +
    // 1.5u² + 0.75u + 0.125, which are the second entries of the pairs.
    qvSpline& spline =
        keep(qvSpline{3, 2, 3, false, array(Vector3{0, 0.5, 1})->real, pieces(0, 0), pieces(0, 0), pieces(1, 1),
                      pieces(0, 0.5), pieces(0, 0), pieces(1, 1), pieces(0, 1), pieces(0, 0.25), pieces(twist, twist),
                      pieces(0, 1.5 * twist), pieces(0, 0.75 * twist), pieces(0, 0.125 * twist)});
    const Matrix3 axes = axisAngleToRotation(turnAxis(1), 0.7);
    std::vector<double> entries(9);
    axes.copyTo(entries.data());
    compile<PointCurveConstraintEngine>(CONSTRAINT_POINT_CURVE) = {
        .scale = kScale, .T = array(entries), .curve = &spline};
    // Here the base depends on the follower, the reverse of the other kinds. `parameter` and
    // `away` are read on each call, so a test may change them after construction.
    base = [=, this](double t) {
      const double s = parameter(t);
      return tumbled(*this, follower(t).moved(axes * Vector3{s, s * s, twist * s * s * s} + away), t);
    };
    create();
  }

  PointCurveData& data() const { return dataOf<PointCurveData>(constraint); }

  // Gives 0.318 at time 0.3 and 0.542 at 1.1, so the search has to cross from the first piece of
  // the curve to the second at 0.5.
  Signal parameter = [](double t) { return 0.3 + 0.2 * t * t; };
  Vector3 away;  ///< from the curve
};

TEST(ConstraintRows, APointSlidesOnATumblingCurve) {
  for (const int dimensions : {2, 3}) {
    SlidingPoint rig(dimensions);

    rig.expectSatisfied(dimensions - 1);
    // expectSatisfied ended at time 1.1, so the parameter found there must be 0.542 and its rate
    // 0.44.
    EXPECT_NEAR(rig.data().curveParameter, rig.parameter(1.1), 1e-12);
    EXPECT_NEAR(rig.data().curveParameterRate, derivative(rig.parameter, 1.1), 1e-8);
    EXPECT_EQ(rig.constraint.equation->rowsChanged, dimensions == 3);  // the tangent has swung away from the x axis

    rig.away = 0.01 * rig.direction(5);
    rig.evaluate(1.1);
    EXPECT_TRUE(rig.constraint.methods->testEquations(rig.constraint));
  }
}

TEST(ConstraintRows, APointMaySitOnTheEndOfItsCurveButNotBeyond) {
  SlidingPoint rig(3);
  // A point 1e-12 before the start still counts as on the curve, while 1e-6 does not.
  rig.parameter = [](double) { return -1e-12; };
  rig.expectSatisfied(2);
  rig.parameter = [](double) { return -1e-6; };
  EXPECT_THAT(Rig::failureOf([&] { rig.evaluate(0); }), HasSubstr("fallen off curve"));

  engineOf<PointCurveConstraintEngine>(rig.constraint).canExtrapolate = true;
  // Ordered comparisons with NaN are false, so a test for lying outside the range would let it
  // through. The search must fail even on a curve that may be extended.
  rig.data().curveParameter = std::nan("");
  EXPECT_THAT(Rig::failureOf([&] { rig.evaluate(0); }), HasSubstr("fallen off curve"));
}

// From 0.95 the first Newton step towards 0.999 lands just beyond 1. An open curve does not allow even that step.
TEST(ConstraintRows, TheSearchForThePointFailsWhereItStepsOffAnOpenCurve) {
  for (const bool extendable : {false, true}) {
    SlidingPoint rig(2);
    engineOf<PointCurveConstraintEngine>(rig.constraint).canExtrapolate = extendable;
    rig.parameter = [](double) { return 0.999; };
    // Sets where the search starts. The offset is normal to the tangent where (s - 0.999) + 2s(s²
    // - 0.998001) = 0. At 0.95 this is -0.2305 with slope 4.419, so Newton's step is 0.052 and
    // lands at 1.002.
    rig.data().curveParameter = 0.95;
    const std::string failure = Rig::failureOf([&] { rig.evaluate(0); });
    if (extendable) {
      EXPECT_EQ(failure, "");
      EXPECT_NEAR(rig.data().curveParameter, 0.999, 1e-12);
    } else {
      EXPECT_THAT(failure, HasSubstr("fallen off curve"));
    }
  }
}

TEST(ConstraintRows, AParallelConstraintRefusesAxesThatAreDrawnApart) {
  Rig rig(3);
  // These axes are 2e-6 rad apart, twice the angular assembly tolerance that the rig sets, and
  // create already fails.
  rig.compile<ParallelConstraintEngine>(CONSTRAINT_PARALLEL) = {.axis = rig.axes({kX, {1, 2e-6, 0}})};
  EXPECT_THAT(Rig::failureOf([&] { rig.create(); }), HasSubstr("in this parallel constraint are not aligned"));
}

TEST(ConstraintRows, ReportEndsThatMeet) {
  const std::pair<Build, const char*> cases[] = {
      {distanceDriver, "Distance between two CS origins cannot be negative"},
      {sphericalSpherical, "spherical-spherical massless connector are collocated"},
      {revoluteSpherical, "revolute-spherical massless connector are collocated"},
      {revoluteRevolute(kZ, kY), "revolute-revolute massless connector are collocated"}};
  for (const auto& [build, message] : cases) {
    Rig rig(3);
    build(rig);
    *rig.constraint.locate = {};
    // Called directly rather than through evaluate, so that the cleared state is what the
    // equations see.
    EXPECT_THAT(Rig::failureOf([&] { rig.constraint.methods->velocityEquations(rig.constraint); }), HasSubstr(message));
  }
}

}  // namespace
}  // namespace dynacore
