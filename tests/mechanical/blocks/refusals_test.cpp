// What the blocks and the connection rules refuse, with which message, and which blocks they blame.
#include <numerion/xo.h>

#include "mechanical/messages/messages.h"
#include "tests/mechanical/blocks/compiled.h"

namespace test {
namespace {

using namespace mech;
using testing::HasSubstr;

// One row of a table: a diagram with a single fault, the message it must cause and the blocks to
// be blamed. The blocks are written without the model's name, because expectRefusals cuts that off
// the reported paths.
struct Refusal {
  const char* what;
  Diagram diagram;
  MessageId id;
  Texts blocks;
  const char* excerpt = "";
};

// Compiles each diagram and compares what it reports with its row. The trace puts the row's title
// into each failure, since all rows fail at the same lines.
void expectRefusals(const std::vector<Refusal>& refusals) {
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    const std::vector<WBError> errors = compileErrors(refusal.diagram);
    // One fault must cause exactly one error, with no others in its wake. The check does not stop
    // the test, so the loop still shows what was reported instead.
    EXPECT_EQ(errors.size(), 1);
    for (const WBError& error : errors) {
      Texts blocks;
      for (const std::string& path : error.blocks) {
        // "m/Bar" becomes "Bar". A path without a slash stays whole, because npos + 1 wraps round
        // to 0.
        blocks.push_back(path.substr(path.find('/') + 1));
      }
      EXPECT_EQ(error.messageId, refusal.id) << error.message;
      // The order in which an error lists its blocks is left open, but a missing, additional or
      // repeated block fails.
      EXPECT_THAT(blocks, testing::UnorderedElementsAreArray(refusal.blocks));
      EXPECT_THAT(error.message, HasSubstr(refusal.excerpt));
    }
  }
}

// Keeps the order of the reports and any repeats, so a test can tell one error from two of the
// same kind.
std::vector<uint32_t> errorIdsOf(const Diagram& diagram) {
  std::vector<uint32_t> ids;
  for (const WBError& error : compileErrors(diagram)) {
    ids.push_back(error.messageId);
  }
  return ids;
}

// Gives a joint the name of a library class while the test still chooses its primitives. The joint
// then has to pass that class's axis tests with primitives that break them.
std::string classNamed(const std::string& name) { return R"("ClassName": ")" + name + '"'; }

// The sound machine that most rows start from; each row then adds its one fault.
Diagram hinged() { return mounted({revolute("R1", kZ)}); }

// The joint takes the bar's left side, and the right side stays open for the row to use.
Diagram withBar() { return hinged().block("Bar", "BranchingBar").connect("Mount", "Bar.L"); }

// Joins the ground at the origin to a ball 1 m away through a block of the given class.
Diagram linked(const std::string& className) {
  return Diagram()
      .body("Ball", 2, kBallInertia, {1, 0, 0})
      .edge("Link", className, kGround, "Ball", {0, 0, 0}, {1, 0, 0});
}

// clang-format off

TEST(Refusals, Connections) {
  // Needs a variable of its own: the port for the second body is created in the same diagram that
  // then connects it.
  Diagram twoOnOnePort = hinged().body("Twin", 1, kBallInertia, {0, 0, 0});
  twoOnOnePort.connect("Mount.F", twoOnOnePort.port("Twin", {0, 0, 0}));

  // A refused line blames the blocks at its ends, and a shared port blames all three blocks on it.
  // A cycle blames only the block at which it was noticed. "Mount" without a port name means the
  // joint's sensor port, so a body there gets a different message from a body on a wrong frame.
  // Bars have sides: joints belong on the left, sensors and actuators on the right.
  expectRefusals({
      {"body on a ground", hinged().connect("Ground1", "Ball.CG"),
       MC_IllegalConnection, {"Ground1", "Ball"}, "Ground block should not be connected to Body"},
      {"body on a body", hinged().body("Twin", 1, kBallInertia, {0, 0, 0}).connect("Ball.CG", "Twin.CG"),
       MC_IllegalConnection, {"Ball", "Twin"}},
      {"joint on a joint", hinged().block("Next", "Joint").connect("Mount.F", "Next.B"),
       MC_IllegalConnection, {"Mount", "Next"}},
      {"two bodies on one port", twoOnOnePort, MC_IllegalConnection, {"Mount", "Ball", "Twin"}},
      {"body on a sensor port", hinged().body("Twin", 1, kBallInertia, {0, 0, 0}).connect("Mount", "Twin.CG"),
       MC_InvalidBodyEdgeConnection, {"Mount", "Twin"}},
      {"joint sensor on a body", hinged().attach("Probe", "JointSensor", "Ball.CG"),
       MC_IllegalConnection, {"Probe", "Ball"}, "JointSensor block should not be connected to Body"},
      {"sensor on a disassembled joint", looped("DisassembledSpherical").attach("Probe", "ConstraintSensor", "Loop"),
       MC_IllegalConnection, {"Probe", "Loop"}},
      {"two environments on one ground", hinged().attach("Second", "Environment", "Ground1"),
       MC_MultipleEnv, {"Machine", "Second"}},
      {"joint on a bar's right", hinged().block("Bar", "BranchingBar").connect("Mount", "Bar.R"),
       MC_IllegalSideConnection, {"Bar", "Mount"}, "Joint block should not be connected to the sensor/actuator side"},
      {"sensor on a bar's left", withBar().attach("Probe", "JointSensor", "Bar.L"),
       MC_IllegalSideConnection, {"Bar", "Probe"}, "body/joint/constraint/driver side of BranchingBar"},
      {"bars right to right", withBar().block("Other", "BranchingBar").connect("Bar.R", "Other.R"),
       MC_BranchingBarCycleDetected, {"Other"}},
      {"one sensor reached twice", withBar().attach("Probe", "JointSensor", "Bar.R").connect("Mount", "Probe"),
       MC_IllegalBlockCycleDetected, {"Probe"}},
  });
}

TEST(Refusals, BindingToPrimitives) {
  // A slide that bears the name of a hinge. The name matches, yet sensors and actuators must not
  // bind to it.
  const Diagram misnamed = mounted({prismatic("R1", kX)});
  const Diagram ball = mounted({spherical()});

  // Names are compared with their case, so "r1" does not find R1. Drives and stiction share one
  // place per primitive, while initial conditions are counted apart from them; both clashes blame
  // the joint and the two rivals. A massless connector is blamed alone, and the message tells
  // which block could replace it. The shared diagrams are const, so each row changes a copy.
  expectRefusals({
      {"sensor of no primitive", hinged().senseJoint("Probe", "Mount", "r1", {}),
       MC_JointSensorPrimitiveNotFound, {"Mount", "Probe"}, "Primitive r1 "},
      {"sensor of a misnamed primitive", Diagram(misnamed).senseJoint("Probe", "Mount", "R1", {"Angle"}),
       MC_JointSensorPrimitiveNotFound, {"Mount", "Probe"}},
      {"actuator of a misnamed primitive", Diagram(misnamed).actuate("Motor", "Mount", "R1", "force", {"0"}),
       MC_JointActuatorPrimitiveNotFound, {"Mount", "Motor"}},
      {"actuator of a ball", Diagram(ball).actuate("Motor", "Mount", "S", "motion", {"0", "0", "0"}),
       MC_JointActuatorPrimitiveNotFound, {"Mount", "Motor"}},
      {"stiction on a weld", mounted({weld()}).attach("Brake", "JointStictionActuator", "Mount", R"("Primitive": "W")"),
       MC_JointActuatorPrimitiveNotFound, {"Mount", "Brake"}},
      {"two actuators",
       hinged().attach("Motor", "JointActuator", "Mount").attach("Brake", "JointStictionActuator", "Mount"),
       MC_JointPrimitiveOverActuated, {"Mount", "Motor", "Brake"}},
      {"initial condition of no primitive", hinged().start("Start", "Mount", "R2", 0, 1),
       MC_JointICActuatorPrimitiveNotFound, {"Mount", "Start"}},
      {"initial condition of a ball", Diagram(ball).start("Start", "Mount", "S", 0, 1),
       MC_JointICActuatorPrimitiveNotFound, {"Mount", "Start"}},
      {"two initial conditions", hinged().start("Start", "Mount", "R1", 0, 1).start("Again", "Mount", "R1", 1, 0),
       MC_JointPrimitiveOverICActuated, {"Mount", "Start", "Again"}},
      {"sensed connector", linked("MasslessSS").senseJoint("Probe", "Link", "S1", {}),
       MC_SensingActuatingMasslessConnector, {"Link"},
       "m/Link cannot be sensed or actuated.  Replace this block with a new Spherical-Spherical"},
      {"actuated connector", linked("MasslessRS").attach("Motor", "JointActuator", "Link"),
       MC_SensingActuatingMasslessConnector, {"Link"}, "Revolute-Spherical"},
      {"started connector", linked("MasslessRR").start("Start", "Link", "R1", 0, 1),
       MC_SensingActuatingMasslessConnector, {"Link"}, "Revolute-Revolute"},
  });
}

TEST(Refusals, Values) {
  // The slide runs along x, the axis of the first hinge, and not along that of the last one. Being
  // aligned with just any hinge is not enough for a bearing.
  const std::vector bearing{revolute("R1", kX), revolute("R2", kY), revolute("R3", kZ), prismatic("P1", kX)};
  // The first slide is fixed along x; the second slide and the hinge's axis vary.
  const auto planar = [](const Vec& second, const Vec& normal) {
    return mounted({prismatic("P1", kX), prismatic("P2", second), revolute("R1", normal)}, classNamed("PlanarJoint"));
  };

  // The first rows give values of the wrong shape, such as two numbers for a vector of three; the
  // later ones have the right shape but a useless value. {-2, 0, 0} counts as parallel to x, since
  // neither sign nor length matters. The tilted hinge {0, 0.1, 1} is square to the first slide and
  // only 0.1 off against {1, 1, 0}, so both slides must be tested. Two equal breaks give a curve
  // of no length, which is found only when the spline is built.
  expectRefusals({
      {"inertia", hinged().set("Ball", R"("Inertia": [1, 2, 3])"), MC_InvalidInertiaTensor, {"Ball"}},
      {"ground", hinged().set("Ground1", R"("CoordPosition": [1, 2])"), MC_InvalidGroundLocation, {"Ground1"}},
      {"gravity", hinged().environment(R"("Gravity": [0, -9.81])"), MC_InvalidGravity, {"Machine"}},
      {"axis shape", hinged().set("Mount", R"("PrimitiveProps": [{"Name": "P7", "Axis": [1, 0]}])"),
       MC_InvalidAxis, {"Mount"}, "primitive P7 "},
      {"initial velocity", hinged().attach("Start", "InitialCondition", "Mount",
           R"("InitialConditions": [{"PrimitiveName": "R1", "IsSet": true, "Velocity": [1, 2]}])"),
       MC_InvalidInitialCondition, {"Start"}, "'Velocity Initial condition'"},
      {"locking tolerance", hinged().attach("Brake", "JointStictionActuator", "Mount", R"("LockingTolerance": [1, 2])"),
       MC_InvalidLockingTolerance, {"Brake"}},
      {"bearing", mounted(bearing, classNamed("BearingJoint")), MC_BearingJointAxisNotAligned, {"Mount"}},
      {"cylinder", mounted({prismatic("P1", kZ), revolute("R1", {0.1, 0, 1})}, classNamed("CylindricalJoint")),
       MC_CylindricalJointAxisNotAligned, {"Mount"}},
      {"in-plane", mounted({prismatic("P1", kX), prismatic("P2", {-2, 0, 0})}, classNamed("InplaneJoint")),
       MC_InplaneJointAxisAligned, {"Mount"}},
      {"planar without a plane", planar(kX, kZ), MC_PlanarJointPrismaticAxisAligned, {"Mount"}},
      {"planar with a tilted hinge", planar({1, 1, 0}, {0, 0.1, 1}), MC_PlanarJointRevoluteNotOrthogonal, {"Mount"}},
      {"cut screw without pitch", looped("ScrewJoint", R"("Pitch": 0, "CutJoint": true)"),
       MC_InvalidScrewPitch, {"Loop"}},
      {"gear radius", gearPair().set("Mesh", R"("FollowerRadius": 0)"), MC_InvalidGearRadius, {"Mesh"}, "at Follower"},
      {"driver axis", looped("AngleDriver", R"("RightAxis": [0, 0, 0])"),
       MC_InvalidAngleDriverAxis, {"Loop"}, "on Follower"},
      {"parallel axis", looped("ParallelConstraint", R"("Axis": [0, 0, 0])"),
       MC_InvalidParallelConstraintAxis, {"Loop"}},
      {"coefficient", looped("ConstantVelocity", R"("Coef_V_Base": 1)"),
       MC_InvalidVelocityDriverCoefficient, {"Loop"}, "Linear Velocity Coefficent for Base"},
      {"curve without points", looped("PointCurve", R"("Xbreaks": [], "Ybreaks": [])"),
       MC_InvalidPointCurveXBreaks, {"Loop"}},
      {"curve on one spot", looped("PointCurve", R"("Xbreaks": [1, 1])"), MC_SplineConstruction, {"Loop"}},
      {"disassembled joint without an axis", looped("DisassembledRevolute", primitives({spherical()})),
       MC_GenericError, {"Loop"}},
      {"disassembled joint with three",
       looped("DisassembledPrismatic", primitives({prismatic("P1", kX), prismatic("P2", kX), prismatic("P3", kX)})),
       MC_GenericError, {"Loop"}},
  });
}

// clang-format on

TEST(Refusals, OneBlockReportsAllItsFaults) {
  // P1 and R1 have no usable axis while P2 between them is sound, so the test of the axes must go
  // on after its first fault.
  EXPECT_THAT(errorIdsOf(mounted({prismatic("P1", {}), prismatic("P2", kX), revolute("R1", {})})),
              testing::ElementsAre(MC_InvalidAxis, MC_InvalidAxis));
  // The y and z lists are each measured against the three x breaks, and each is reported by
  // itself.
  EXPECT_THAT(errorIdsOf(looped("PointCurve", R"("Xbreaks": [0, 1, 2], "Ybreaks": [0, 1], "Zbreaks": [0, 1])")),
              testing::ElementsAre(MC_InvalidPointCurveYBreaks, MC_InvalidPointCurveZBreaks));

  Diagram frames = hinged();
  // A quaternion of length 2. The matrix in the next line stretches x by 2. Neither port is
  // connected to anything, yet both frames are tested.
  frames.port("Ball", {}, R"("OrientationType": "Quaternion", "Orientation": [0, 0, 0, 2])");
  frames.port("Ball", {}, R"("OrientationType": "3x3 Transform", "Orientation": [[2, 0, 0], [0, 1, 0], [0, 0, 1]])");
  EXPECT_THAT(errorIdsOf(frames), testing::ElementsAre(MC_NonUnitQuat, MC_NonOrthoRotMat));
}

TEST(Refusals, DialogsThatNoLibraryBlockHasAreInternalErrors) {
  // The joints here break the rules for mixing primitives: a fourth hinge, a hinge beside a ball,
  // a weld with company, or nothing at all. The reversed MasslessRS has the right counts and is
  // refused for its order. The excerpts repeat the wording of the reports letter for letter, so a
  // change there has to be made here too.
  const std::vector<std::pair<Diagram, const char*>> cases{
      {mounted({revolute("R1", kX), revolute("R2", kY), revolute("R3", kZ), revolute("R4", kX)}), "Too many revolute"},
      {mounted({revolute("R1", kX), spherical()}), "Illeagal mix"},
      {mounted({revolute("R1", kX), weld()}), "Weld primitive must be by itself"},
      {mounted({}), "at least on valid primitive"},
      {mounted({}, classNamed("ScrewJoint")), "(rCount == 1) && (sCount == 0)"},
      {linked("MasslessRS").set("Link", primitives({spherical(), revolute("R1", kZ)})),
       "(rCount == 1) && (sCount == 1)"},
      {linked("MasslessSS").set("Link", primitives({spherical()})), "(sCount == 2)"},
      {hinged().attach("Push", "BodyActuatorForceTorque", "Ball.CG"), "Bad ioType in CBodyActuator"},
  };
  for (const auto& [diagram, report] : cases) {
    // Has to exist before the diagram is compiled to catch the output. A new one for each case
    // keeps an earlier report from satisfying a later check.
    const Console console;
    EXPECT_FALSE(compileErrors(diagram).empty()) << report;
    EXPECT_THAT(console.text, HasSubstr(report));
  }
}

TEST(Refusals, SavedGravityIsCheckedToo) {
  const Console console;
  const auto model = hinged().remove("Machine").load();
  // Four numbers where gravity needs three, written straight into the loaded model. The diagram
  // has no environment block that could be tested in its place.
  model->machineEnvironment()->set("Gravity", nyCreateDoubleMatrix(1, 4).get());
  // The first letter is left out, so the match does not depend on whether the message writes the
  // word with a capital.
  EXPECT_THAT(failureOf([&] { model->update(); }), HasSubstr("ravity"));
}

TEST(Refusals, AChoiceThatNoDialogOffersIsNamedWithItsParameter) {
  const auto model = hinged().load();
  // Stores the value directly in the block, as a saved model could contain it, without going
  // through a dialog's list of choices.
  model->block("Machine").store("AnalysisType", nyCreateString("kinematics").get());
  const std::vector<WBError> errors = errorsOf([&] { model->update(); });
  // Stops the test on a wrong count, because the lines below read errors[0].
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0].messageId, MC_GenericError);
  EXPECT_THAT(errors[0].message, testing::AllOf(HasSubstr("'kinematics'"), HasSubstr("'AnalysisType'")));
  // The path is complete here, since only expectRefusals strips the model's name.
  EXPECT_THAT(errors[0].blocks, testing::ElementsAre("m/Machine"));
}

TEST(Refusals, TuningRepeatsTheTestsAndBlamesTheBlock) {
  const Compiled gears(gearPair());
  // An update with the good values has to succeed first, so the failure below can come only from
  // the changed radius.
  gears.model().update();
  gears.model().setParameter("Mesh", "BaseRadius", "-1");
  // The message must name the side whose radius was changed as well as the block, because a gear
  // has two radii.
  EXPECT_THAT(failureOf([&] { gears.model().update(); }), testing::AllOf(HasSubstr("at Base"), HasSubstr("m/Mesh")));
}

}  // namespace
}  // namespace test
