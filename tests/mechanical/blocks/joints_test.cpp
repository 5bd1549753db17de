/*
 * Compiles small diagrams, mostly a ball hung on the ground by one joint, and compares the engine
 * structures that come out with values worked out by hand; no machine is run here. The tests build
 * a diagram, compile it, take the joint by its block name, read it as the engine type that the
 * joint should have become, and check lists that run parallel to the joint's primitives or
 * sensors. Half of the tests draw the joint with the ground as its follower, because the compiler
 * then has to turn it round. The tests share no state, so their order does not matter.
 */
#include <numbers>

#include "tests/mechanical/blocks/compiled.h"

namespace test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr double kDegree = std::numbers::pi / 180;

std::vector<int32_t> codesOf(const IndexArrayRead* list) { return listOf(list->index, list->n); }

/// The ball hangs on the base of the joint "Mount", by a frame that is turned a quarter; the ground is the follower.
Diagram mountedBackwards(const std::string& className, const std::string& members = "") {
  Diagram diagram;
  diagram.body("Ball", 2, kBallInertia, {0, 0, 0}).block("Mount", className, members);
  // The offset and the quarter turn are on the ball's side only, so results that mix up the two
  // sides show it. The offset also gives a distance of 5, the root of 3² + 4², which the connector
  // test below relies on.
  diagram.connect(diagram.port("Ball", {0, 3, 4}, kQuarterTurn), "Mount.B");
  return diagram.connect("Mount.F", diagram.port(kGround, {0, 0, 0}));
}

TEST(Joint, DescribesEachPrimitiveWithWhatIsBoundToIt) {
  // The blocks are attached against the order of their primitives.
  const Compiled machine(
      mounted({prismatic("P1", {2, 0, 0}), prismatic("P2", kY), revolute("R1", kZ), revolute("R2", kX)})
          .attach("Brake", "JointStictionActuator", "Mount",
                  R"("Primitive": "R1", "LockingTolerance": 0.25, "FrictionalTorqueUnits": "dyn*cm")")
          .attach("Push", "JointActuator", "Mount", R"("Primitive": "P2", "ForceUnits": "dyn")")
          .attach(
              "Feed", "JointActuator", "Mount",
              R"("Primitive": "P1", "ActuationStyle": "motion", "CoordPositionUnits": "cm", "VelocityUnits": "mm/s")")
          .attach("Start", "InitialCondition", "Mount", R"("InitialConditions": [
              {"PrimitiveName": "R2", "IsSet": true, "CoordPosition": 90, "AngleUnits": "deg", "Velocity": 2},
              {"PrimitiveName": "R9", "IsSet": false},
              {"PrimitiveName": "P2", "IsSet": true, "CoordPosition": 5, "CoordPositionUnits": "cm"}])"));

  const auto& joint = engineOf<GeneralJointEngine>(machine.joint("Mount"));
  // The axis was drawn as {2, 0, 0}; the engine gets it with unit length.
  EXPECT_THAT(valuesOf(joint.axis->subaxis[0]), near({1, 0, 0}));
  // The lists follow the joint's own order P1, P2, R1, R2, not the order of attaching. Stiction
  // counts as a force, and R2 has no actuator, so it stays free.
  EXPECT_THAT(codesOf(joint.poweredList), ElementsAre(POWERED_DRIVEN, POWERED_FORCE, POWERED_FORCE, POWERED_FREE));
  EXPECT_THAT(codesOf(joint.eventList), ElementsAre(EVENT_NONE, EVENT_NONE, EVENT_STICTION, EVENT_NONE));
  EXPECT_THAT(valuesOf(joint.lockTolerance), near({0, 0, 0.25, 0}));
  // Only P2 and R2 have a set initial condition. The entry for R9 names no primitive of this
  // joint, but it is not set and so raises no error.
  EXPECT_THAT(codesOf(joint.icpoweredList), ElementsAre(POWERED_FREE, POWERED_DRIVEN, POWERED_FREE, POWERED_DRIVEN));
  // 5 cm become 0.05 m, and 90 degrees become pi / 2 radians.
  EXPECT_THAT(valuesOf(joint.icposition), near({0, 0.05, 0, 90 * kDegree}));
  EXPECT_THAT(valuesOf(joint.icvelocity), near({0, 0, 0, 2}));
  // Factors to SI units: 0.01 for cm and 0.001 for mm/s here, 1e-5 for dyn and 1e-7 for dyn*cm in
  // the next list. Signals without a unit of their own keep the factor 1.
  EXPECT_THAT(valuesOf(joint.inputScaling1), near({0.01, 0.001, 1}));
  EXPECT_THAT(valuesOf(joint.inputScaling2), near({1e-5, 1, 1e-7}));
  EXPECT_THAT(valuesOf(joint.inputScaling3), near({1, 1, 1}));
  EXPECT_EQ(joint.sensor->n, 0);

  const MachineData& data = *machine.mechanism().data;
  // P1 is driven by a motion and adds no states; the other three primitives add a position and a
  // velocity each, 3 * 2 = 6.
  EXPECT_EQ(data.numBlock1States, 6);
  EXPECT_EQ(data.numZcFunctions, 4);
  EXPECT_EQ(data.numModes, 1);
  EXPECT_TRUE(data.haveEvents);
}

TEST(Joint, ReversalTurnsTheListAndTheSidesButNotTheAxes) {
  const Compiled machine(
      mountedBackwards("Joint",
                       primitives({{"P1", "prismatic", kX, "Base"}, {"P2", "prismatic", kX, "Follower"}, spherical()}))
          .senseJoint("Slide", "Mount", "P1", {"CoordPosition", "ReactionForce", "ReactionMoment"},
                      R"("CoordPositionUnits": "mm", "ReactionReferenceFrame": "Local")")
          .senseJoint("Turn", "Mount", "S", {"QuaternionDDT", "Angle"}, R"("ReactionSensedSide": "Follower")"));

  const Joint& joint = machine.joint("Mount");
  EXPECT_TRUE(joint.isReversed);
  EXPECT_THAT(valuesOf(joint.pos_0), near({0, 0, 0}));
  // After the turn the ground's side comes first, so the ball's offset ends up in the relative
  // part.
  EXPECT_THAT(valuesOf(joint.rel_0), near({0, 3, 4}));

  const auto& engine = engineOf<GeneralJointEngine>(joint);
  EXPECT_THAT(listOf(engine.primitives->type, engine.primitives->n),
              ElementsAre(PRIMITIVE_SPHERICAL, PRIMITIVE_PRISMATIC, PRIMITIVE_PRISMATIC));
  // The ball primitive has no axis, so the list holds only the two slides, in turned order: P2,
  // then P1.
  ASSERT_EQ(engine.axis->n, 2);
  EXPECT_THAT(valuesOf(engine.axis->subaxis[0]), near({1, 0, 0}));
  // P1's axis is x of the base, and the base's frame is turned a quarter, which takes x to y. A
  // sign change through the reversal would show as -1 here.
  EXPECT_THAT(valuesOf(engine.axis->subaxis[1]), near({0, 1, 0}));
  EXPECT_THAT(valuesOf(engine.inboardT), near(kIdentityMatrix));
  EXPECT_THAT(valuesOf(engine.outboardT), near(kQuarterTurnMatrix));

  const Sensor& sensor = *engine.sensor;
  // Five outputs were asked for and four arrive: the "Angle" of a ball primitive yields none.
  ASSERT_THAT(listOf(sensor.sensorType, sensor.n),
              ElementsAre(SENSE_ACCELERATION, SENSE_POSITION, SENSE_REACTION_MOMENT, SENSE_REACTION_FORCE));
  EXPECT_THAT(listOf(sensor.primitive, sensor.n), ElementsAre(0, 2, 2, 2));
  EXPECT_THAT(listOf(sensor.outputScaling, sensor.n), near({1, 1000, 1, 1}));
  // "Turn" asked for the follower and gets the base, while "Slide" kept the default side and gets
  // the follower: the reversal exchanges both.
  EXPECT_THAT(listOf(sensor.sensedSide, sensor.n), ElementsAre(SIDE_BASE, SIDE_FOLLOWER, SIDE_FOLLOWER, SIDE_FOLLOWER));
  EXPECT_THAT(valuesOf(sensor.T[0]), IsEmpty());
  // "Slide" asked for local axes, and its side is the ball's turned frame. "Turn" did not ask, so
  // its matrix above is empty.
  EXPECT_THAT(valuesOf(sensor.T[3]), near(kQuarterTurnMatrix));
  EXPECT_NE(sensor.transform2D[2]->real, sensor.transform2D[3]->real);
}

TEST(Joint, NamedKindsPassTheirAxisTestsEitherWayRound) {
  // The two slides are about 60 degrees apart. A plane only needs them not to be parallel, with
  // the hinge normal to both.
  const std::string obliquePlane = primitives({prismatic("P1", kX), prismatic("P2", {1, 1.7, 0}), revolute("R1", kZ)});
  const std::vector<std::pair<std::string, std::string>> joints{
      {"BearingJoint", ""}, {"CylindricalJoint", ""}, {"InplaneJoint", ""}, {"PlanarJoint", obliquePlane}};
  for (const auto& [className, members] : joints) {
    const Diagram forwards =
        Diagram().body("Ball", 2, kBallInertia, {}).edge("Mount", className, kGround, "Ball", {}, {}, members);
    EXPECT_THAT(compileErrors(forwards), IsEmpty()) << className;
    EXPECT_THAT(compileErrors(mountedBackwards(className, members)), IsEmpty()) << className;
  }
}

TEST(Joint, ScrewTakesItsPitchPerRadian) {
  const Compiled machine(mountedBackwards("ScrewJoint", R"("Pitch": 4, "Units": "mm")")
                             .attach("Brake", "JointStictionActuator", "Mount")
                             .start("Start", "Mount", "R1", 1, 2));
  ASSERT_EQ(machine.joint("Mount").type, JOINT_SCREW);
  const auto& screw = engineOf<ScrewJointEngine>(machine.joint("Mount"));
  // 4 mm per turn are 0.004 m over 2 pi radians, about 6.4e-4 m per radian. The value stays
  // positive although the joint is reversed.
  EXPECT_THAT(valuesOf(screw.pitch), near({0.004 / (360 * kDegree)}));
  EXPECT_TRUE(screw.event);
  EXPECT_EQ(screw.poweredList, POWERED_FORCE);
  EXPECT_EQ(screw.icpoweredList, POWERED_DRIVEN);
  EXPECT_THAT(valuesOf(screw.icvelocity), near({2}));
}

TEST(Joint, ReversedConnectorFlipsItsEnds) {
  const Compiled machine(mountedBackwards("MasslessRS"));
  ASSERT_EQ(machine.joint("Mount").type, JOINT_REVOLUTE_SPHERICAL);
  const auto& link = engineOf<RevoluteSphericalJointEngine>(machine.joint("Mount"));
  // The connector's kind fixes which end is the revolute one, so a reversed drawing has to be
  // recorded as a flip.
  EXPECT_TRUE(link.flip);
  EXPECT_THAT(valuesOf(link.length), near({5}));
  EXPECT_THAT(valuesOf(link.outboardT), near(kQuarterTurnMatrix));
}

TEST(BranchingBar, ARowOfBarsActsLikeDirectLinks) {
  // The bars are added as First, Third, Second but chained First, Second, Third, so the result
  // cannot lean on the order of the blocks. Each bar carries one attachment on its right side.
  const Compiled machine(mounted({revolute("R1", kZ)})
                             .block("First", "BranchingBar")
                             .block("Third", "BranchingBar")
                             .block("Second", "BranchingBar")
                             .connect("Mount", "First.L")
                             .connect("First.R", "Second.L")
                             .connect("Second.R", "Third.L")
                             .senseJoint("Near", "First.R", "R1", {"Angle"})
                             .senseJoint("Far", "Third.R", "R1", {"Torque"})
                             .actuate("Motor", "Second.R", "R1", "force", {"1"}));
  const auto& joint = engineOf<GeneralJointEngine>(machine.joint("Mount"));
  EXPECT_THAT(listOf(joint.sensor->sensorType, joint.sensor->n),
              testing::UnorderedElementsAre(SENSE_POSITION, SENSE_COMPUTED_LOAD));
  EXPECT_THAT(codesOf(joint.poweredList), ElementsAre(POWERED_FORCE));
}

}  // namespace
}  // namespace test
