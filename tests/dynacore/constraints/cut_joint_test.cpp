// Cut general joints in every order of primitives, and cut screws, against paths composed from their coordinates.
#include <gmock/gmock.h>

#include <algorithm>
#include <limits>
#include <numbers>

#include "dynacore/dynacore3d/quaternion.h"
#include "dynacore/dynacore_common/elements/primitives/primitives.h"
#include "tests/dynacore/constraints/rig.h"

namespace dynacore {
namespace {

using std::numbers::pi;
using ::testing::HasSubstr;

/// A joint whose primitives are named by W, R, P and S. `uses` has a letter for each, repeated as needed: free, driven,
/// with an initial condition, or actuated by a force.
class CutJoint : public Rig {
 public:
  // Letters of `uses` are dealt out by position and wrap around: "PRP" with "df" gives a driven, a
  // free and a driven primitive. W and S ignore their letter. Drawn axes are used first, and
  // missing ones are filled in by default.
  CutJoint(int dimensions, std::string kinds, const std::string& uses, std::vector<Vector3> drawnAxes = {})
      : Rig(dimensions),
        order(std::move(kinds)),
        engine(compile<GeneralJointEngine>(CONSTRAINT_GENERAL)),
        axes_(std::move(drawnAxes)) {
    const int n = static_cast<int>(order.size());
    auto& types = keep(std::vector<int32_t>());
    auto& powered = keep(std::vector<int32_t>());
    auto& initial = keep(std::vector<int32_t>());
    std::vector<Vector3> compiledAxes;
    for (int i = 0; i < n; ++i) {
      const bool hasAxis = order[i] == 'R' || order[i] == 'P';
      const char use = hasAxis ? uses[i % uses.size()] : 'f';
      // W and S get an entry too, although it is not compiled, so that axes_[i] belongs to
      // order[i].
      if (std::ssize(axes_) == i) axes_.push_back(defaultAxis(i));
      // The leading blank makes the codes start at one: W is 1, R is 2, P is 3 and S is 4.
      types.push_back(static_cast<int32_t>(std::string(" WRPS").find(order[i])));
      powered.push_back(use == 'd' || order[i] == 'W' ? POWERED_DRIVEN : use == 'a' ? POWERED_FORCE : POWERED_FREE);
      initial.push_back(use == 'i' ? POWERED_DRIVEN : POWERED_FREE);
      if (hasAxis) compiledAxes.push_back(axes_[i]);
      if (use == 'd') drive(wave(i));
      // Each slide starts 0.3 along its axis, the same offset that chainEnd adds to the
      // coordinate.
      if (order[i] == 'P') span += 0.3 * axes_[i];
      if (use != 'd' && order[i] != 'W') freedoms += order[i] == 'S' ? 3 : 1;
    }
    // The lists are handed over as raw pointers, so they are taken only after the loop has
    // finished growing the vectors, and keep() holds the vectors beyond this constructor.
    engine = {.scale = 1.7,
              .axis = axes(compiledAxes),
              .primitives = &keep(NameArrayRead{n, types.data()}),
              .poweredList = &keep(IndexArrayRead{n, powered.data()}),
              .icpoweredList = &keep(IndexArrayRead{n, initial.data()}),
              .inputScaling1 = array(std::vector<double>(3 * n, 1.0)),
              .sensor = &keep(Sensor{.n = 1, .sensorType = &keep<int32_t>(SENSE_POSITION)})};
    // The function refers to this object, so the joint must stay where it was constructed for as
    // long as the follower is used.
    follower = [this](double t) { return chainEnd(t); };
  }

  /// The follower when the i-th coordinate is wave(i).
  Pose chainEnd(double t) const {
    // Starts at the base body and applies the primitives in chain order. Turns and slides do not
    // commute, so "RP" and "PR" end in different poses. A weld adds nothing.
    Pose pose = base(t);
    for (int i = 0; i < std::ssize(order); ++i) {
      if (order[i] == 'R') pose = pose.turned(axes_[i], wave(i)(t));
      if (order[i] == 'P') pose = pose.moved((0.3 + wave(i)(t)) * axes_[i]);
      if (order[i] == 'S') pose.rotation = pose.rotation * tumbling(50)(t).rotation;
    }
    return pose;
  }

  PrimitiveConstraintData& data() const { return dataOf<PrimitiveConstraintData>(constraint); }
  // True when some P stands between the first and the last R: "RPR" qualifies, while "RP" and
  // "PRR" do not.
  bool slidesBetweenTurns() const {
    return order.find('P', order.find('R')) < order.rfind('R') && order.find('R') != std::string::npos;
  }

  const std::string order;
  GeneralJointEngine& engine;
  Vector3 span;
  // Degrees of freedom left to the joint. Driven primitives and welds add none, a spherical one
  // adds three. A primitive with only an initial condition stays free.
  int freedoms = 0;

 private:
  /// Askew, but for three revolute axes, which must form a triad.
  Vector3 defaultAxis(int i) const {
    // Counts the earlier primitives of the same kind, so in "PRP" the last P has ordinal 1.
    const auto ordinal = static_cast<int>(std::count(order.begin(), order.begin() + i, order[i]));
    if (order[i] == 'P')
      return planar ? direction(ordinal) : normalised(Matrix3::identity().columns[ordinal] + 0.2 * direction(i));
    if (std::ranges::count(order, 'R') < 3) return turnAxis(i + ordinal % 2 * 7);
    // The columns of a rotation are orthonormal and right-handed, and the ordinal hands them out
    // in the order of the turns.
    return axisAngleToRotation(direction(3), 0.8).columns[ordinal];
  }

  std::vector<Vector3> axes_;
};

/// Calls check(dimensions, order) for every joint that can be cut.
template <class Check>
void forEveryOrder(Check check) {
  // Starts from sorted letters, P before R before S, because next_permutation reaches every
  // distinct order only from the first one. "PPR" yields PPR, PRP and RPP, then wraps around and
  // ends the loop. A joint with neither turns nor slides is a weld.
  for (const int dimensions : {2, 3}) {
    const std::vector<std::string> turns =
        dimensions == 2 ? std::vector<std::string>{"", "R"} : std::vector<std::string>{"", "R", "RR", "RRR", "S"};
    for (const std::string& turn : turns) {
      for (int slides = 0; slides <= dimensions; ++slides) {
        std::string order = turn.empty() && slides == 0 ? "W" : std::string(slides, 'P') + turn;
        do {
          SCOPED_TRACE(order + " in " + std::to_string(dimensions));
          check(dimensions, order);
        } while (std::ranges::next_permutation(order).found);
      }
    }
  }
}

// Compares the recovered coordinates with the signals that made the follower's pose. Positions are
// held to 1e-10, but rates are checked against differentiated signals and get a looser tolerance.
void expectCoordinates(const CutJoint& joint, double time) {
  const PrimitiveConstraintData& data = joint.data();
  for (int i = 0; i < data.primitives.list.size(); ++i) {
    const Primitive& primitive = data.primitives.list[i];
    // Positions and velocities are indexed separately, because a spherical primitive has a
    // four-element quaternion but a three-element angular velocity.
    const double* position = &data.positionCoordinates[primitive.position];
    if (primitive.isSpherical()) {
      const auto expected = [&](double t) { return transformToQuaternion(joint.tumbling(50)(t).rotation); };
      const Vector3 omega = Vector3::from(&data.velocityCoordinates[primitive.velocity]);
      const Vector3 alpha = Vector3::from(&data.accelerationCoordinates[primitive.velocity]);
      const Quaternion acceleration = derivative([&](double t) { return derivative(expected, t); }, time);
      EXPECT_LT(norm(Quaternion::from(position) - expected(time)), 1e-10);
      EXPECT_LT(norm(quaternionAcceleration(expected(time), omega, alpha) - acceleration), 1e-6);
    } else if (primitive.kind != PRIMITIVE_WELD) {
      const Signal rate = [&](double t) { return derivative(wave(i), t); };
      EXPECT_NEAR(*position, wave(i)(time), 1e-10);
      EXPECT_NEAR(data.velocityCoordinates[primitive.velocity], rate(time), 1e-6);
      EXPECT_NEAR(data.accelerationCoordinates[primitive.velocity], derivative(rate, time), 1e-6);
    }
  }
}

TEST(CutGeneralJoint, AllowsExactlyTheMotionsOfItsChainAndRecoversTheirCoordinates) {
  forEveryOrder([](int dimensions, const std::string& order) {
    for (const char* uses : {"f", "dfi", "idd"}) {
      SCOPED_TRACE(uses);
      CutJoint joint(dimensions, order, uses);
      joint.create(joint.span);
      // A joint removes what its freedoms leave of 3 planar or 6 spatial motions. For "PRP" in
      // space with "dfi", the first slide is driven, two freedoms remain, and 4 rows are expected.
      joint.expectSatisfied((dimensions == 2 ? 3 : 6) - joint.freedoms);
      joint.evaluate(0.7);
      expectCoordinates(joint, 0.7);
    }
  });
}

TEST(CutGeneralJoint, KeepsItsRowsWhenNothingReadsItsCoordinates) {
  forEveryOrder([](int dimensions, const std::string& order) {
    CutJoint joint(dimensions, order, "f");
    // The sensor has to be emptied before create(), which sets the constraint up from the engine
    // data.
    joint.engine.sensor->n = 0;
    joint.create(joint.span);
    joint.expectSatisfied((dimensions == 2 ? 3 : 6) - joint.freedoms);
  });
}

TEST(CutGeneralJoint, HasConsistentDerivativesAwayFromItsConstraint) {
  forEveryOrder([](int dimensions, const std::string& order) {
    CutJoint joint(dimensions, order, "d");
    joint.create(joint.span);
    // The frame of a slide between two turns is defined only while the orientations are right.
    joint.follower = [&](double t) {
      // The joint is created with its proper follower and only then led astray, so the rows have
      // nonzero residuals while their derivatives are checked.
      const Pose astray = joint.chainEnd(t).moved(wave(7)(t) * joint.direction(7));
      return joint.slidesBetweenTurns() ? astray : astray.turned(joint.turnAxis(8), 0.3 * wave(8)(t));
    };
    joint.expectConsistentDerivatives();
  });
}

/// The actuators' loads balance, give each coordinate its force, and do not add up when they are applied again.
void expectPower(Rig& rig) {
  Constraint& constraint = rig.constraint;
  const auto& data = dataOf<PrimitiveConstraintData>(constraint);
  rig.evaluate(0.7);
  double expected = 0;
  for (const Primitive& primitive : data.primitives.list) {
    if (primitive.powered != POWERED_FORCE) continue;
    // Gives coordinates 0, 1 and 2 the forces 1.5, 0.5 and -0.5, so that loads sent to the wrong
    // coordinate change the result.
    constraint.input->appliedForces[primitive.velocity] = 1.5 - primitive.velocity;
    expected += (1.5 - primitive.velocity) * data.velocityCoordinates[primitive.velocity];
  }
  constraint.methods->power(constraint);

  const JointAlgebra& one = *constraint.joint1->algebra;
  const JointAlgebra& two = *constraint.joint2->algebra;
  // The power that the loads give to both bodies, with the sign of biasForce reversed, must equal
  // the sum of force times rate over the actuated coordinates.
  EXPECT_NEAR(-dot(one.biasForce, one.bodyTwist) - dot(two.biasForce, two.bodyTwist), expected, 1e-6);

  // If a second call added to the first, a coordinate with an applied force of 1.5 would come back
  // as 3.
  constraint.methods->power(constraint);
  constraint.methods->computeTorque(constraint);
  for (int i = 0; i < data.primitives.velocityCount; ++i) {
    EXPECT_NEAR(constraint.input->drivingForces[i], constraint.input->appliedForces[i], 1e-6);
  }
}

TEST(CutGeneralJoint, DeliversThePowerOfItsActuators) {
  forEveryOrder([](int dimensions, const std::string& order) {
    // The third primitive is left free, so longer joints mix actuated and idle coordinates. Joints
    // of only W or S have no actuator and must deliver zero power.
    CutJoint joint(dimensions, order, "aaf");
    joint.create(joint.span);
    expectPower(joint);
  });
}

TEST(CutGeneralJoint, FailsItsTestHalfATurnFromItsDriverAndOnNotANumber) {
  const std::pair<const char*, int> cases[] = {{"R", 0}, {"RR", 1}, {"RRR", 2}};
  for (const auto& [order, last] : cases) {
    CutJoint joint(3, order, "d");
    joint.create();
    const Vector3 axis = joint.data().primitives.list[last].axis;
    joint.follower = [&](double t) { return joint.chainEnd(t).turned(axis, pi); };
    joint.evaluate(0.7);
    // The driver's own row vanishes at half a turn as it does at the right angle, so a small
    // residual is not enough to accept the pose.
    EXPECT_NEAR(joint.rows().back().residual, 0, 1e-12) << order;
    EXPECT_TRUE(joint.constraint.methods->testEquations(joint.constraint)) << order;
  }

  CutJoint ball(3, "S", "f");
  ball.create();
  ball.evaluate(0.7);
  // Comparisons with NaN are false, so a test that only asks whether an error exceeds its
  // tolerance would let this through.
  ball.constraint.locate->p2[1] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(ball.constraint.methods->testEquations(ball.constraint));
}

// The second angle is measured after the first coordinate's turn. While the bodies lag by δ behind a driven first
// angle, the follower's x axis, turned by θ2 about y and then by δ about x, shows tan θ2' = cos δ tan θ2.
TEST(CutGeneralJoint, MeasuresTheSecondOfTwoAnglesPastTheFirstCoordinate) {
  const auto [x, y, z] = Matrix3::identity().columns;
  for (const double lag : {0.0, 0.4, -1.1}) {
    CutJoint joint(3, "RR", "df", {x, y});
    joint.create();
    joint.follower = [&](double t) { return joint.base(t).turned(x, wave(0)(t) + lag).turned(y, wave(1)(t)); };
    joint.evaluate(0.7);
    const double measured = joint.data().positionCoordinates[joint.data().primitives.list[1].position];
    EXPECT_NEAR(std::tan(measured), std::cos(lag) * std::tan(wave(1)(0.7)), 1e-12) << lag;
    // The driven coordinate reports its driver's value, not the lagging angle of the bodies.
    EXPECT_NEAR(joint.data().positionCoordinates[0], wave(0)(0.7), 1e-15) << lag;
  }
}

// With the middle angle held beyond a quarter turn, its cosine is negative, and the outer angles that fit it are half a
// turn away from those of the Cardan angles with the middle one within a quarter turn.
TEST(CutGeneralJoint, MeasuresTheOuterAnglesThatFitAHeldMiddleAngle) {
  // The cosines are about -0.80, -0.59 and 0.96, so the first two angles need the far branch and
  // the last one the usual branch.
  for (const double middle : {2.5, -2.2, 0.3}) {
    CutJoint joint(3, "RRR", "f");
    // The joint is built entirely free, so the middle turn is marked as driven and given its
    // constant driver by hand, both before create().
    joint.engine.poweredList->index[1] = POWERED_DRIVEN;
    joint.drive([=](double) { return middle; });
    joint.create();
    const std::vector<Primitive> list(joint.data().primitives.list.begin(), joint.data().primitives.list.end());
    joint.follower = [&](double t) {
      return joint.base(t)
          .turned(list[0].axis, wave(0)(t))
          .turned(list[1].axis, middle)
          .turned(list[2].axis, wave(2)(t));
    };
    joint.evaluate(0.7);
    const PositionArray& angles = joint.data().positionCoordinates;
    EXPECT_NEAR(angles[list[0].position], wave(0)(0.7), 1e-12) << middle;
    // Exact equality, because a held angle is taken from the driver and not measured.
    EXPECT_EQ(angles[list[1].position], middle);
    EXPECT_NEAR(angles[list[2].position], wave(2)(0.7), 1e-12) << middle;
  }
}

TEST(CutGeneralJoint, ReportsSingularGeometry) {
  const auto [x, y, z] = Matrix3::identity().columns;
  // Carries x to -z and z to x. In the "PRP" case this lays the second slide along the first, and
  // in the "RR" case with axes x and z it lays the second turn's axis along the first.
  const Matrix3 quarterTurnAboutY{{-z, y, x}};
  struct Case {
    const char* order;
    std::vector<Vector3> axes;
    Matrix3 rotation;
    const char* message;
  };
  const Case cases[] = {
      {"RRR", {x, y, -z}, Matrix3::identity(), "must form a right-handed triad"},
      {"PP", {x, -x}, Matrix3::identity(), "Reconfigure prismatic axes to be not aligned"},
      {"RR", {x, -x}, Matrix3::identity(), "Revolute axes in this joint are aligned"},
      {"PRP",
       {x, y, z},
       quarterTurnAboutY,
       "Prismatic axes in this joint are aligned, within tolerance. Motion is singular. Consider"},
      {"R", {x}, Matrix3{{-y, x, z}}, "Unable to compute rotation angle of this revolute joint"},
      {"RR", {x, z}, quarterTurnAboutY, "Unable to compute rotation angle of a revolute joint in this block"},
      {"PPPRRR", {x, y, z, x, y, z}, quarterTurnAboutY, "Unable to compute rotation angles of this joint"},
  };
  for (const Case& c : cases) {
    CutJoint joint(3, c.order, "f", c.axes);
    // With the base fixed at the identity, the follower's rotation is the relative rotation of the
    // joint.
    joint.base = [](double) { return Pose{}; };
    joint.follower = [&](double) { return Pose{c.rotation}; };
    // Some geometry is wrong as drawn and some only in the pose reached, so both steps run inside
    // the guarded call.
    const auto run = [&] {
      joint.create();
      joint.evaluate(0);
    };
    EXPECT_THAT(Rig::failureOf(run), HasSubstr(c.message));
  }
}

// Rounding takes the cosine of the third axis's error past -1 for many of them.
TEST(CutGeneralJoint, RefusesEveryLeftHandedTriad) {
  for (int seed = 0; seed < 20; ++seed) {
    const Matrix3 turn = axisAngleToRotation(normalised(Vector3{1.0 + seed, 2.0 - seed, 0.5}), 0.3 * seed);
    // Negating one column of a rotation makes the triad left-handed while its axes stay
    // perpendicular.
    CutJoint joint(3, "RRR", "f", {turn.columns[0], turn.columns[1], -turn.columns[2]});
    EXPECT_THAT(Rig::failureOf([&] { joint.create(); }), HasSubstr("must form a right-handed triad")) << seed;
  }
}

// Rounding can take the sine of the middle angle past 1 there.
TEST(CutGeneralJoint, ReportsGimbalLockAtAnyTriad) {
  for (int seed = 0; seed < 20; ++seed) {
    const Matrix3 triad = axisAngleToRotation(normalised(Vector3{1.0 + seed, 2.0 - seed, 0.5}), 0.3 * seed);
    CutJoint joint(3, "RRR", "f", {triad.columns[0], triad.columns[1], triad.columns[2]});
    joint.base = [](double) { return Pose{}; };
    // A quarter turn about the middle axis puts the sine of its angle at an end of its range: +1
    // for odd seeds and -1 for even ones.
    joint.follower = [&](double) { return Pose{}.turned(triad.columns[1], (seed % 2 ? 1 : -1) * pi / 2); };
    const auto run = [&] {
      joint.create();
      joint.evaluate(0);
    };
    EXPECT_THAT(Rig::failureOf(run), HasSubstr("Unable to compute rotation angles of this joint")) << seed;
  }
}

TEST(CutGeneralJoint, WithSixUnusedFreedomsHasNoSingularPose) {
  const auto [x, y, z] = Matrix3::identity().columns;
  CutJoint joint(3, "PPPRRR", "f", {x, y, z, x, y, z});
  joint.engine.sensor->n = 0;
  joint.create();
  // This is the quarter turn about the middle axis that is singular when the angles must be
  // measured. Here nothing reads them and no motion is constrained, so zero rows are expected and
  // no error.
  joint.follower = [&joint, axis = y](double t) { return joint.base(t).turned(axis, pi / 2); };
  joint.expectSatisfied(0);
}

/// A screw that has made several turns.
class CutScrew : public Rig {
 public:
  CutScrew(double pitch, PoweredCode powered, double turns)
      : Rig(3), angle([=](double t) { return 2 * pi * turns + wave(1)(t); }) {
    compile<ScrewJointEngine>(CONSTRAINT_SCREW) = {.scale = 1.7,
                                                   .pitch = number(pitch),
                                                   .axis = axes({direction(1)}),
                                                   .poweredList = powered,
                                                   .icpoweredList = POWERED_FREE,
                                                   .inputScaling1 = array(Vector3{1, 1, 1})};
    // The driver is registered before create(), as in the other joints.
    if (powered == POWERED_DRIVEN) drive(angle);
    create(0.3 * direction(1));
    // Pitch is travel per radian: at 0.05, three full turns are about 18.85 radians and move the
    // nut about 0.94 beyond its 0.3 offset.
    follower = [=, this](double t) {
      return base(t).turned(direction(1), angle(t)).moved((0.3 + pitch * angle(t)) * direction(1));
    };
  }

  const Signal angle;
};

TEST(CutScrew, TiesTravelToTurnAndCountsTheTurns) {
  for (const double pitch : {0.05, -0.4, 0.0}) {
    for (const PoweredCode powered : {POWERED_FORCE, POWERED_DRIVEN}) {
      SCOPED_TRACE(std::to_string(pitch) + " " + std::to_string(powered));
      // With zero pitch the travel stays at 0.3 and says nothing about completed turns, so that
      // case starts from none.
      CutScrew screw(pitch, powered, pitch == 0 ? 0 : 3);
      // The screw leaves one freedom, hence 5 rows, and a driver takes it away with a sixth.
      screw.expectSatisfied(powered == POWERED_DRIVEN ? 6 : 5);
      screw.evaluate(0.7);
      const auto& data = dataOf<PrimitiveConstraintData>(screw.constraint);
      const Signal rate = [&](double t) { return derivative(screw.angle, t); };
      // Orientation alone gives the angle only up to whole turns; the expected value includes all
      // three of them.
      EXPECT_NEAR(data.positionCoordinates[0], screw.angle(0.7), 1e-10);
      EXPECT_NEAR(data.accelerationCoordinates[0], derivative(rate, 0.7), 1e-6);
      // Runs while the follower still obeys the screw, because the next step replaces it with one
      // that does not.
      if (powered == POWERED_FORCE) expectPower(screw);

      // A nut that turns too far and strays from the axis.
      screw.follower = [&, proper = screw.follower](double t) {
        return proper(t).turned(screw.direction(1), 0.2 * wave(2)(t)).moved(0.05 * wave(3)(t) * screw.direction(2));
      };
      screw.expectConsistentDerivatives();
      EXPECT_TRUE(screw.constraint.methods->testEquations(screw.constraint));
    }
  }
}

}  // namespace
}  // namespace dynacore
