/*
 * Compiles machines whose loops are closed by cut joints, drivers, point curves and gears, and
 * checks the constraint records that result. A test usually draws a loop with looped() or
 * loopedFromTurnedFrame(), or a gear pair, looks up the constraint by name and reads its own
 * engine record through engineOf(), whose type must match the constraint's kind. Frames turned by
 * a quarter and unusual units are there to show whether axes and scales were converted. The last
 * test edits parameters of one large model and compares the packed vector with that of a new
 * compile.
 */
#include <numbers>

#include <numerion/interpreter.h>

#include "tests/mechanical/blocks/compiled.h"

namespace test {
namespace {

using testing::ElementsAre;

constexpr double kDegree = std::numbers::pi / 180;

/// Like looped(), with the edge's base frame turned a quarter about z.
Diagram loopedFromTurnedFrame(const std::string& className, const std::string& members) {
  // The block is added unconnected and its two ports are joined by hand, since the base port needs
  // an orientation of its own. In the turned frame x points along world y, so an axis {1, 0, 0}
  // given in "Base" should turn up as {0, 1, 0}.
  Diagram diagram = mounted({prismatic("P1", kX), spherical()}).block("Loop", className, members);
  diagram.connect(diagram.port("Ball", {1, 0, 0}, kQuarterTurn), "Loop.B");
  return diagram.connect("Loop.F", diagram.port(kGround, {1, 0, 0}));
}

TEST(Constraint, EveryEdgeClosesALoopUnderItsOwnCode) {
  // A joint could also be part of the tree. Cutting it makes it the edge that closes the loop; the
  // constraints and drivers below need no such member.
  const std::string cut = R"("CutJoint": true)";
  const std::vector<std::tuple<std::string, std::string, ConstraintCode>> edges{
      {"Joint", cut, CONSTRAINT_GENERAL},
      {"ScrewJoint", cut, CONSTRAINT_SCREW},
      {"MasslessRR", cut, CONSTRAINT_REVOLUTE_REVOLUTE},
      {"MasslessRS", cut, CONSTRAINT_REVOLUTE_SPHERICAL},
      {"MasslessSS", cut, CONSTRAINT_SPHERICAL_SPHERICAL},
      {"ConstantVelocity", "", CONSTRAINT_CONSTANT_VELOCITY},
      {"ParallelConstraint", "", CONSTRAINT_PARALLEL},
      {"PointCurve", "", CONSTRAINT_POINT_CURVE},
      {"AngleDriver", "", CONSTRAINT_ANGLE_DRIVER},
      {"LinearDriver", "", CONSTRAINT_LINEAR_DRIVER},
      {"DistanceDriver", "", CONSTRAINT_DISTANCE_DRIVER},
      {"DisassembledRevolute", "", CONSTRAINT_DISASSEMBLED_REVOLUTE},
      {"DisassembledCylindrical", "", CONSTRAINT_DISASSEMBLED_CYLINDRIC},
      {"DisassembledPrismatic", "", CONSTRAINT_DISASSEMBLED_PRISMATIC},
      {"DisassembledSpherical", "", CONSTRAINT_DISASSEMBLED_SPHERICAL},
  };
  for (const auto& [className, members, code] : edges) {
    SCOPED_TRACE(className);
    // The second ground is moved so that the two ends of the loop have different positions, {1, 0,
    // 0} and {1, 2, 3}, and cannot be mistaken for each other.
    const Compiled machine(looped(className, members).set("Ground2", R"("CoordPosition": [1, 2, 3])"));
    const Constraint& loop = machine.constraint("Loop");
    EXPECT_EQ(loop.type, code);
    EXPECT_NE(loop.compile, nullptr);
    EXPECT_EQ(loop.joint1, &machine.joint("Mount"));
    // The first end hangs on the ball's joint, the second on the ground, which the record
    // represents by this weld.
    EXPECT_STREQ(loop.joint2->blockName, "PermeatingWeld");
    EXPECT_THAT(valuesOf(loop.pos1_0), near({1, 0, 0}));
    EXPECT_THAT(valuesOf(loop.pos2_0), near({1, 2, 3}));
  }
}

TEST(Constraint, CutJointKeepsItsSensorsActuatorsAndEvents) {
  const Compiled machine(looped("Joint", R"("CutJoint": true)")
                             .senseJoint("Probe", "Loop", "R1", {"Angle", "ReactionForce"})
                             .attach("Brake", "JointStictionActuator", "Loop"));
  // "Probe" asks for two quantities, an angle and a reaction force, and each is an entry of its
  // own.
  EXPECT_EQ(engineOf<GeneralJointEngine>(machine.constraint("Loop")).sensor->n, 2);
  const MachineData& data = *machine.mechanism().data;
  EXPECT_EQ(data.numBlock1States, 14);
  EXPECT_EQ(data.numBlock2Outputs, 3);
  EXPECT_EQ(data.numBlock3Inputs, 3);
  EXPECT_EQ(data.numModes, 1);
}

TEST(Driver, FollowsItsFirstActuatorOrHoldsStill) {
  // The axis is given with length 2 in the turned base frame, so the expected {0, 1, 0} shows both
  // that it is normalised and that it is turned.
  const Diagram idle = loopedFromTurnedFrame("AngleDriver", R"("LeftAxis": [2, 0, 0], "LeftCsys": "Base")");
  {
    const Compiled machine(idle);
    const auto& driver = engineOf<AngleDriverConstraintEngine>(machine.constraint("Loop"));
    // Without an actuator the driver holds its value, and there are no input scales or sensor
    // records to point at.
    EXPECT_TRUE(driver.fixed);
    EXPECT_EQ(driver.inputScaling1, nullptr);
    EXPECT_EQ(driver.sensor, nullptr);
    EXPECT_THAT(valuesOf(driver.axis->subaxis[0]), near({0, 1, 0}));
  }

  // Works on a copy, because attaching a block changes the diagram and `idle` is constant.
  const Compiled machine(Diagram(idle)
                             .attach("First", "ConstraintActuator", "Loop", R"("AngleUnits": "deg")")
                             .attach("Second", "ConstraintActuator", "Loop", R"("ArcVelocityUnits": "rpm")")
                             .attach("Probe", "ConstraintSensor", "Loop",
                                     R"("ReactionForce": true, "ReactionMoment": true, "ForceUnits": "dyn",
                                        "ReferenceFrame": "Local")"));
  const auto& driver = engineOf<AngleDriverConstraintEngine>(machine.constraint("Loop"));
  EXPECT_FALSE(driver.fixed);
  // Only "First" counts. Its angle is scaled from degrees, while the rpm of "Second" leaves no
  // trace in the velocity's scale, and the 3 inputs below are those of one actuator.
  EXPECT_THAT(valuesOf(driver.inputScaling1), near({kDegree, 1, 1}));
  EXPECT_EQ(machine.mechanism().data->numBlock1Inputs, 3);
  EXPECT_THAT(listOf(driver.sensor->sensorType, 2), ElementsAre(SENSE_REACTION_MOMENT, SENSE_REACTION_FORCE));
  // One newton is 1e5 dyn. At that size neighbouring doubles are about 1.5e-11 apart, so the
  // default tolerance of 1e-12 would be too tight.
  EXPECT_THAT(listOf(driver.sensor->outputScaling, 2), near({1, 1e5}, 1e-9));
  EXPECT_THAT(valuesOf(driver.sensor->T[1]), near(kQuarterTurnMatrix));
  EXPECT_EQ(driver.sensor->primitive, nullptr);
}

TEST(Driver, ConstantVelocityWeighsAngularTermsByTheRatioOfItsUnits) {
  const Compiled machine(
      loopedFromTurnedFrame("ConstantVelocity", R"("Coef_Omega_Base": [1, 0, 0], "Csys_Omega_Base": "Base",
          "Coef_V_Base": [0, 0, 2], "Coef_Omega_Follower": [3, 0, 0], "Unit_V": "cm/s", "Unit_Omega": "deg/s")")
          .attach("Input", "ConstraintActuator", "Loop", R"("VelocityUnits": "mm/s", "AccelerationUnits": "cm/s^2")"));
  const auto& driver = engineOf<CVConstraintEngine>(machine.constraint("Loop"));
  // The equation is kept in terms of linear velocity, so angular coefficients take the factor
  // (cm/s) / (deg/s) = 0.01 / kDegree, about 0.573. The base's vector is also turned onto y.
  EXPECT_THAT(valuesOf(driver.axis->subaxis[0]), near({0, 0.01 / kDegree, 0}));
  // The linear coefficients are the reference for that ratio and stay as they were typed.
  EXPECT_THAT(valuesOf(driver.axis->subaxis[1]), near({0, 0, 2}));
  // The follower's coefficient of 3 gets the same factor, but its frame is not turned, so it stays
  // on x.
  EXPECT_THAT(valuesOf(driver.axis->subaxis[2]), near({0.03 / kDegree, 0, 0}));
  // The actuator's units are independent of those of the coefficients: mm/s gives 0.001 and cm/s^2
  // gives 0.01.
  EXPECT_THAT(valuesOf(driver.inputScaling1), near({0.001, 0.01}));
}

TEST(DisassembledJoint, OneAxisServesBothSides) {
  const Compiled machine(loopedFromTurnedFrame("DisassembledRevolute", primitives({{"R1", "revolute", kX, "Base"}})));
  const AxisRead& axes = *engineOf<DisassembledConstraintEngine>(machine.constraint("Loop")).axis;
  // The primitive names a single axis in the base frame, yet the record holds one axis for each
  // side. Both must be the same direction in world.
  ASSERT_EQ(axes.n, 2);
  EXPECT_THAT(valuesOf(axes.subaxis[0]), near({0, 1, 0}));
  EXPECT_THAT(valuesOf(axes.subaxis[1]), near({0, 1, 0}));
}

TEST(PointCurve, SplinePassesThroughTheBreakPoints) {
  const Compiled machine(looped("PointCurve", R"("Xbreaks": [0, 100, 300], "Ybreaks": [50, 20, 70],
                                                 "Zbreaks": [0, 10, 0], "Units": "cm", "CanExtrapolate": true)")
                             .attach("Probe", "ConstraintSensor", "Loop",
                                     R"("ReactionForce": true, "SensedSide": "Follower", "ReferenceFrame": "Local")"));
  const auto& constraint = engineOf<PointCurveConstraintEngine>(machine.constraint("Loop"));
  const qvSpline& curve = *constraint.curve;
  ASSERT_EQ(curve.pieces, 2);
  EXPECT_EQ(curve.dim, 3);
  // A piece's d coefficients are its value at its start. Piece 1 starts at the second break point,
  // (100, 20, 10) cm.
  EXPECT_THAT((std::vector{curve.Xd[1], curve.Yd[1], curve.Zd[1]}), near({1, 0.2, 0.1}));
  const double h = curve.breaks[2] - curve.breaks[1];
  // Evaluates the cubic of the last piece at its far end, from the highest power down. It must
  // meet the third break point, 70 cm.
  EXPECT_NEAR(((curve.Ya[1] * h + curve.Yb[1]) * h + curve.Yc[1]) * h + curve.Yd[1], 0.7, 1e-12);
  EXPECT_EQ(machine.mechanism().data->numZcFunctions, 4);
  EXPECT_FALSE(machine.mechanism().data->haveEvents);
  // The planar engine turns these two in place, each in its own way.
  EXPECT_NE(constraint.T->real, constraint.sensor->T[0]->real);
}

TEST(PointCurve, SplineIsPackedAfterTheEndsOfItsLoop) {
  const Compiled machine(looped("PointCurve", R"("Xbreaks": [0, 1, 3], "Ybreaks": [0, 2, 0], "Zbreaks": [0, 1, 0])"));
  const Constraint& loop = machine.constraint("Loop");
  const auto& constraint = engineOf<PointCurveConstraintEngine>(loop);
  const qvSpline& curve = *constraint.curve;
  // The spline's arrays, the joints' vectors and the loop's ends all live in this one vector,
  // which is what makes it meaningful to compare their addresses.
  const double* packed = machine.mechanism().runtimeData;
  ASSERT_EQ(curve.pieces, 2);

  // Bound as the joints and the loop's ends are, after them: the breaks, Xa to Zd, then the follower's axes.
  const double* place = curve.breaks;
  EXPECT_GT(place, loop.pos2_0->real);
  EXPECT_GT(place, machine.joint("Mount").rel_0->real);
  // From here `place` moves over each array in turn. With 3 breaks and 12 arrays of 2
  // coefficients, the follower's axes start 27 doubles after the first break.
  place += curve.nbreaks;
  // The order of this list is the packed order under test; the loop expects each array to start
  // where the one before ended.
  for (double* qvSpline::* array :
       {&qvSpline::Xa, &qvSpline::Xb, &qvSpline::Xc, &qvSpline::Xd, &qvSpline::Ya, &qvSpline::Yb, &qvSpline::Yc,
        &qvSpline::Yd, &qvSpline::Za, &qvSpline::Zb, &qvSpline::Zc, &qvSpline::Zd}) {
    // Both sides are taken relative to the start of the vector, so a failure prints offsets
    // instead of addresses.
    EXPECT_EQ(curve.*array - packed, place - packed);
    place += curve.pieces;
  }
  EXPECT_EQ(constraint.T->real - packed, place - packed);
}

TEST(PointCurve, TheBuildersCountsAreTruncated) {
  // A builder that answers for three points with counts that are not whole.
  const auto answerWith = [](double dim, double pieces) {
    // Captures by value, since the counts are parameters of a call that has returned by the time
    // the builder is run.
    return [=](const InCall& call) {
      constexpr double kBreaks[] = {0, 0.5, 1};
      NyPtr answer = nyCreateStructMatrix(1, 1, {"dim", "pieces", "breaks", "coefs"});
      nySetField(answer.get(), 0, "dim", nyCreateDoubleScalar(dim));
      nySetField(answer.get(), 0, "pieces", nyCreateDoubleScalar(pieces));
      nySetField(answer.get(), 0, "breaks", nyCreateDoubleMatrix(1, 3, kBreaks));
      // Six rows of four cubic coefficients are enough for three coordinates on two pieces, so
      // only the two counts vary between cases.
      nySetField(answer.get(), 0, "coefs", nyCreateDoubleMatrix(6, 4));
      call.setResult(std::move(answer));
    };
  };
  const Diagram curve = looped("PointCurve", R"("Xbreaks": [0, 1, 3], "Ybreaks": [0, 2, 0])");
  // 3.9 and 2.9 are cut to 3 and 2 and pass. 2.9 becomes 2 and fails the check of the dimension,
  // and 1.9 becomes 1, which is not the 2 pieces between three breaks.
  const std::tuple<double, double, const char*> cases[] = {
      {3.9, 2.9, ""},
      {2.9, 2, "(nyTmp != NULL) && (dim == ((int) nyGetScalar(nyTmp)))"},
      {3, 1.9, "pieces == (nbreaks-1)"}};
  for (const auto& [dim, pieces, report] : cases) {
    SCOPED_TRACE(report);
    // Replaces the builder for this round only, so each case starts from its own answer.
    const InScopedFunction builder("mech_constructSpline", answerWith(dim, pieces));
    const Console console;
    // An empty report stands for a compile without errors. The text check after it then holds for
    // any output.
    EXPECT_EQ(compileErrors(curve).empty(), *report == '\0');
    EXPECT_THAT(console.text, testing::HasSubstr(report));
  }
}

TEST(PointCurve, ClosedCurveDoesNotExtrapolate) {
  const Compiled machine(looped("PointCurve", R"("Xbreaks": [0, 1, 0], "Ybreaks": [0, 0, 1],
                                                 "EndConditions": "periodic", "CanExtrapolate": true)"));
  const auto& constraint = engineOf<PointCurveConstraintEngine>(machine.constraint("Loop"));
  EXPECT_TRUE(constraint.periodic);
  EXPECT_FALSE(constraint.canExtrapolate);
  // Three points give three pieces, one more than on an open curve, because the last point is
  // joined back to the first. There is no end to run past, so the request to extrapolate is
  // dropped.
  EXPECT_EQ(constraint.curve->pieces, 3);
  // No z values are given, so the curve is planar.
  EXPECT_EQ(constraint.curve->dim, 2);
  EXPECT_EQ(machine.mechanism().data->numZcFunctions, 2);
}

TEST(Gear, WalkGoesRoundACutJointThroughCoaxialOnes) {
  // The idler is 0.2 above the wheel but on the same axis, so the path through it still turns
  // about one line.
  const Compiled machine(gearPairWithIdler({0.4, 0, 0.2}));
  const auto& gear = engineOf<GearConstraintEngine>(machine.constraint("Mesh"));
  ASSERT_TRUE(gear.foundHolonomicWalkPath);
  EXPECT_THAT(valuesOf(gear.radius1), near({0.1}));
  EXPECT_THAT(listOf(gear.joint1, gear.nWalk1), ElementsAre(&machine.joint("Input")));
  EXPECT_THAT(listOf(gear.sign1, gear.nWalk1), ElementsAre(1));
  // From the wheel the path runs up through "Slip" and "Idle" to the ground. "Slip" turns about -z
  // and so counts with -1, "Idle" about z with 1.
  EXPECT_THAT(listOf(gear.joint2, gear.nWalk2), ElementsAre(&machine.joint("Slip"), &machine.joint("Idle")));
  EXPECT_THAT(listOf(gear.sign2, gear.nWalk2), ElementsAre(-1, 1));
}

TEST(Gear, WalkRunsDownToACarrierThatHangsOnAWheel) {
  // The ground now holds only the pinion. The carrier hangs on the pinion by "Sun", and the wheel
  // on the carrier by "Planet", so the walks of the two gears meet at the carrier and "Input"
  // takes no part.
  const Compiled machine(gearPair()
                             .remove("Output")
                             .remove("Ground2")
                             .body("Carrier", 1, kBallInertia, {0.2, 0, 0})
                             .joint("Sun", "Carrier", "Pinion", {0, 0, 0}, {revolute("R1", kZ)})
                             .joint("Planet", "Carrier", "Wheel", {0.4, 0, 0}, {revolute("R1", kZ)}));
  const auto& gear = engineOf<GearConstraintEngine>(machine.constraint("Mesh"));
  EXPECT_THAT(listOf(gear.joint1, gear.nWalk1), ElementsAre(&machine.joint("Sun")));
  // The walk passes "Sun" away from the ground, against the usual direction, which gives -1. The
  // wheel's walk goes towards the ground and keeps 1.
  EXPECT_THAT(listOf(gear.sign1, gear.nWalk1), ElementsAre(-1));
  EXPECT_THAT(listOf(gear.sign2, gear.nWalk2), ElementsAre(1));
}

TEST(Gear, CoaxialityIsJudgedInWorld) {
  const auto isHolonomic = [](const Diagram& diagram) {
    const Compiled machine(diagram);
    const auto& gear = engineOf<GearConstraintEngine>(machine.constraint("Mesh"));
    // Each case also checks that the first walk has joints exactly when a path was found.
    EXPECT_EQ(gear.nWalk1 > 0, gear.foundHolonomicWalkPath);
    return gear.foundHolonomicWalkPath;
  };
  // Places both of the idler's frames relative to its centre of gravity. They have the same points
  // in world as before, so the verdict may not change.
  const std::string framesFromCentre = R"("WorkingFrames": [
      {"Name": "CS1", "Position": [0, 0, 0], "PositionReference": "CG"},
      {"Name": "CS2", "Position": [0, 0, 0], "PositionReference": "CG"}])";
  EXPECT_TRUE(isHolonomic(gearPairWithIdler({0.4, 0, 0.2}).set("Idler", framesFromCentre)));
  // Here the idler's point is the wheel's own, and with no distance between the axes there is no
  // direction to compare.
  EXPECT_TRUE(isHolonomic(gearPairWithIdler({0.4, 0, 0})));
  // Only points that coincide exactly leave the direction between them untested.
  EXPECT_FALSE(isHolonomic(gearPairWithIdler({0.7 - 0.3, 0, 0})));
  // An idler 0.1 beside the wheel's axis is parallel to it but not coaxial.
  EXPECT_FALSE(isHolonomic(gearPairWithIdler({0.5, 0, 0})));
  // A cylindrical joint can slide as well as turn, so the gear finds no path through it.
  EXPECT_FALSE(isHolonomic(gearPair().block("Output", "CylindricalJoint")));
}

TEST(Tuning, GivesTheVectorOfAFreshCompile) {
  const Diagram diagram = gearPair()
                              .body("Nut", 1, kBallInertia, {0, 1, 0})
                              .edge("Screw", "ScrewJoint", "Wheel", "Nut", {0, 1, 0}, {0, 1, 0})
                              .edge("Rod", "MasslessSS", "Nut", kGround, {0, 1, 1}, {2, 1, 1})
                              .edge("Tilt", "AngleDriver", "Nut", "Pinion", {}, {})
                              .attach("Brake", "JointStictionActuator", "Screw")
                              .start("Start", "Input", "R1", 0, 1);
  // Each edit reaches a different kind of packed value: mass and frame of a body, a ground's
  // position, a screw's pitch, a gear's radius, a driver's axis, a tolerance and a start value.
  // They are applied one after another and add up.
  const std::vector<std::array<std::string, 3>> edits{
      {"Nut", "Mass", "7"},
      {"Nut", "CG", R"([{"Position": [1, 2, 3], "Orientation": [10, 20, 30]}])"},
      {"Ground3", "CoordPosition", "[4, 5, 6]"},
      {"Screw", "Pitch", "0.5"},
      {"Mesh", "BaseRadius", "20"},
      {"Tilt", "LeftAxis", "[1, 1, 1]"},
      {"Brake", "LockingTolerance", "0.5"},
      {"Start", "InitialConditions", R"([{"PrimitiveName": "R1", "IsSet": true, "Velocity": 9}])"},
  };

  const Compiled machine(diagram);
  // Returns a copy, so a vector taken before an update can be compared with the one after it.
  const auto packed = [&] { return listOf(machine.mechanism().runtimeData, machine.mechanism().nruntimeData); };
  // An update that tunes writes into the existing vector. A changed address would mean that the
  // machine was compiled again.
  const double* place = machine.mechanism().runtimeData;
  for (const auto& [block, parameter, value] : edits) {
    const std::vector<double> before = packed();
    machine.model().setParameter(block, parameter, value);
    machine.model().update();
    ASSERT_EQ(machine.mechanism().runtimeData, place) << parameter << " was not tuned";
    // Without this, an edit that the update ignored would go unnoticed.
    EXPECT_NE(packed(), before) << parameter;
  }

  const std::vector<double> tuned = packed();
  // Dropping the machines makes the next update compile from the edited parameters. The comparison
  // is exact, so tuning has to arrive at each value by the same arithmetic as compiling.
  machine.model().clearMachines();
  machine.model().update();
  EXPECT_EQ(packed(), tuned);
}

}  // namespace
}  // namespace test
