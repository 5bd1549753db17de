// Building the engine's state: the choice of dimension, the drawn geometry, and running out of memory.
#include <gmock/gmock.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <set>

#include "dynacore/dynacore2d/plane_projection.h"
#include "dynacore/dynacore_common/setup/methods.h"
#include "tests/dynacore/compiled_machine.h"
#include "tests/support/joint_kinds.h"

namespace dynacore {
namespace {

using namespace test;
using ::testing::HasSubstr;

// Builds small machines from diagrams and checks what set-up makes of them. The helpers compose
// diagrams around one joint, a body held in the x-y plane, or chains of hinges, and the tests
// build these or expect their refusal. Between them they cover the choice between plane and space,
// drawn poses that a joint cannot accept, recovery from failed allocations, and the table of
// methods in use. Console output and the error record are read as results too, so a console has to
// be opened before the step whose text it should catch.
constexpr Vec kSkew{1, 2, 2};
// Perpendicular to the skew axis: 1·2 - 2·2 + 2·1 = 0. A slide along it therefore stays in the
// plane normal to a hinge about that axis.
constexpr Vec kAcrossSkew{2, -2, 1};

/// A body on the joint "Joint", whose ends lie `span` apart.
Diagram jointed(const std::vector<test::Primitive>& list, const Vec& span = {},
                const std::string& className = "Joint") {
  Diagram d;
  d.body("Body", 1, diagonal(1, 1, 1), {1, 0, 0}).edge("Joint", className, kGround, "Body", {}, span, primitives(list));
  return d;
}

/// A body that is free in the x-y plane, and held by the block "Held".
Diagram held(const std::string& className, const std::string& members, const Vec& anchor = {},
             const std::string& anchorFrame = "") {
  // Two slides and a hinge about z leave the body exactly the three freedoms of the plane. The
  // post is welded to ground, so the block under test acts between the moving body and a fixed
  // anchor.
  Diagram d = jointed({prismatic("P1", kX), prismatic("P2", kY), revolute("R1", kZ)});
  d.body("Post", 1, diagonal(1, 1, 1), {})
      .joint("Weld", kGround, "Post", {}, {weld()})
      .block("Held", className, members);
  return d.connect(d.port("Body", {}), "Held.B").connect(d.port("Post", anchor, anchorFrame), "Held.F");
}

Diagram twoHinges(const Vec& secondAxis, const Vec& firstAxis = kSkew) {
  return jointed({revolute("R1", firstAxis)})
      .body("Tip", 1, diagonal(1, 1, 1), {})
      .joint("Elbow", "Body", "Tip", {1, 1, 0}, {revolute("R1", secondAxis)});
}

/// Hinges about one tilted normal, all but the first with their axis typed in a turned follower frame: the frame
/// Rx(30°) Ry(40°) Rz(γ) sees the normal Rx(30°) Ry(40°) (0.6, 0, 0.8) as Rz(-γ) (0.6, 0, 0.8).
Diagram turnedHinges() {
  const auto radians = [](double degrees) { return degrees * std::numbers::pi / 180; };
  const double a = radians(30);
  const double b = radians(40);
  // Ry(40°) takes (0.6, 0, 0.8) to about (0.974, 0, 0.227). Rx(30°) then spreads the z part over y
  // and z, which gives the first axis as about (0.974, -0.114, 0.197).
  const double z = 0.8 * std::cos(b) - 0.6 * std::sin(b);
  Diagram d = jointed({revolute("R1", {0.6 * std::cos(b) + 0.8 * std::sin(b), -std::sin(a) * z, std::cos(a) * z})});
  std::string inboard = "Body";
  for (const int turn : {20, 50, 80}) {
    const std::string link = "Link" + std::to_string(turn);
    const Vec point{turn / 10.0, 1, 0};
    // Turning the normal back by this angle changes only its x and y parts: (0.6, 0) becomes (0.6
    // cos γ, -0.6 sin γ), while 0.8 stays.
    const double g = radians(turn);
    d.body(link, 1, diagonal(1, 1, 1), point)
        .block("Hinge" + std::to_string(turn), "Joint",
               primitives({{"R1", "revolute", {0.6 * std::cos(g), -0.6 * std::sin(g), 0.8}, "Follower"}}))
        .connect(d.port(inboard, point), "Hinge" + std::to_string(turn) + ".B")
        .connect("Hinge" + std::to_string(turn) + ".F",
                 d.port(link, point, R"("Orientation": [30, 40, )" + std::to_string(turn) + "]"));
    // Each link hangs on the one before it, so the hinges form a single chain and not three
    // branches from the body.
    inboard = link;
  }
  return d;
}

TEST(Dimension, IsThePlaneExactlyWhenAllMotionStaysInOne) {
  const std::string flatCurve = R"("Xbreaks": [0, 1, 2], "Ybreaks": [0, 1, 0])";
  // These points are (t, t², t³) for t from 0 to 3, and no plane holds all four.
  const std::string twistedCurve = R"("Xbreaks": [0, 1, 2, 3], "Ybreaks": [0, 1, 4, 9], "Zbreaks": [0, 1, 8, 27])";
  const std::string wholeModel = "This model is a 3D model, but 3D simulation is disabled.";
  // A refusal can name a block, as for a universal joint, which fits no plane by itself. Two
  // crossed hinges each fit a plane but not the same one, so there the message is about the whole
  // model.
  const auto blockNamed = [](const std::string& name) { return "m/" + name + ". This block is configured for 3D"; };
  const struct {
    const char* name;
    Diagram diagram;
    std::string refusal;  ///< with the plane alone allowed; empty for a planar machine
  } cases[] = {
      {"weld", jointed({weld()})},
      {"one skew line", jointed({prismatic("P1", kSkew)})},
      {"slide across a hinge", jointed({revolute("R1", kSkew), prismatic("P1", kAcrossSkew)})},
      {"opposed hinges", twoHinges({-1, -2, -2})},
      {"hinges in turned frames", turnedHinges()},
      {"flat curve", held("PointCurve", flatCurve)},
      {"level distance", held("DistanceDriver", "", {2, 0, 0})},
      {"crossed hinges", twoHinges(kZ), wholeModel},
      {"hinges a rounding apart", twoHinges({0, 1e-15, 1}, kZ), wholeModel},
      {"raised distance", held("DistanceDriver", "", {2, 0, 1}), wholeModel},
      {"normal driver", held("LinearDriver", R"("GlobalCoordinate": "Z")"), wholeModel},
      {"slide along a hinge", jointed({revolute("R1", kZ), prismatic("P1", kZ)}), blockNamed("Joint")},
      {"universal", jointed({revolute("R1", kX), revolute("R2", kY)}), blockNamed("Joint")},
      {"ball", jointed({spherical()}), blockNamed("Joint")},
      {"screw", jointed({revolute("R1", kZ)}, {}, "ScrewJoint"), blockNamed("Joint")},
      {"twisted curve", held("PointCurve", twistedCurve), blockNamed("Held")},
      {"tilted curve", held("PointCurve", flatCurve, {}, R"("Orientation": [30, 0, 0])"), blockNamed("Held")},
  };
  for (const auto& [name, diagram, refusal] : cases) {
    SCOPED_TRACE(name);
    if (!refusal.empty()) {
      // The restriction goes on a copy of the diagram, so the build below is still free to choose
      // space.
      EXPECT_THAT(runFailure(Diagram(diagram).environment(R"("Dimensionality": "2D Only")")), HasSubstr(refusal));
    }

    CompiledMachine machine(diagram);
    // Set before the build, because the line about the dimension is printed while building.
    machine.mechanism.echoSimulationDimension = true;
    const Console console;
    const Mechanism& mechanism = machine.build();
    EXPECT_EQ(console.text, std::string("Simulation running in ") + (refusal.empty() ? '2' : '3') + " dimensions.\n");
    // The transform exists exactly when the machine runs in the plane, so its presence tells which
    // dimension was chosen.
    ASSERT_EQ(mechanism.coordTransform != nullptr, refusal.empty());
    if (!refusal.empty()) continue;
    const Matrix3& rotation = mechanism.coordTransform->rotation;
    // The transform must be a pure turn: a matrix times its transpose is the identity only if its
    // rows are orthonormal, and anything else would distort lengths.
    const Matrix3 error = rotation * transposed(rotation) - Matrix3::identity();
    for (const Vector3& column : error.columns) EXPECT_LT(norm(column), 1e-14);
  }
}

TEST(DrawnGeometry, ThatIsSingularOrOpenIsRefused) {
  const auto slides = [](const Vec& second) { return std::vector{prismatic("P1", kX), prismatic("P2", second)}; };
  const std::string aligned = "Prismatic axes in this joint are aligned, within tolerance.";
  const std::string open = "Coordinate systems attached to this joint must lie on the prismatic axis";
  // Each pose misses by little or by one condition. Slides 1e-5 apart in direction count as
  // aligned, and (1, 1, 0) adds nothing to slides along x and y. The span (1, 2, 0.002) is -1
  // times x plus 2 times (1, 1, 0) except for its last 0.002, so the joint is open by that much.
  // The screw may be 1 apart along its axis, but not 0.002 beside it.
  const std::pair<Diagram, std::string> cases[] = {
      {jointed(slides({-1, 0, 0})), aligned},
      {jointed(slides({1, 1e-5, 0})), aligned},
      {jointed({prismatic("P1", kX), prismatic("P2", kY), prismatic("P3", {1, 1, 0})}), aligned},
      {jointed(slides({1, 1, 0}), {1, 2, 0.002}), open},
      {jointed({revolute("R1", kZ)}, {0.002, 0, 0}), open},
      {jointed({revolute("R1", kZ), revolute("R2", kZ)}), "Revolute axes in this joint are aligned"},
      {jointed({revolute("R1", kZ)}, {0.002, 0, 1}, "ScrewJoint"), "Coordinate systems connected to this screw joint"},
      {jointed({revolute("R1", kZ), revolute("R2", kZ)}, kZ, "MasslessRR"), "The two revolute axes in this revolute-"},
      {jointed({revolute("R1", kZ), spherical()}, kZ, "MasslessRS"), "Revolute axis of this revolute-spherical"},
      {jointed({spherical("S1"), spherical("S2")}, {}, "MasslessSS"),
       "Coordinate systems connected to this spherical-"},
  };
  for (const auto& [diagram, message] : cases) {
    EXPECT_THAT(runFailure(diagram), HasSubstr("Error originates in Mechanical block m/Joint. " + message));
  }
}

/// Counts the blocks that are out, and fails once after `successes` allocations.
struct FailingAllocator {
  // Reaching zero refuses one request and moves on to -1, so requests after the refused one
  // succeed again. Clean-up and error handling thus run with memory available.
  static inline int successes = 0;
  static inline int outstanding = 0;

  static void* allocate(size_t count, size_t size) {
    if (successes-- == 0) return nullptr;
    // Counts blocks, not bytes; calloc hands them out zeroed.
    ++outstanding;
    return std::calloc(count, size);
  }
  static void release(void* block) {
    // Assumes that only blocks from the allocate function come back, one call for each, or the
    // balance means nothing.
    --outstanding;
    std::free(block);
  }
  static constexpr MechanismAllocator kPair{allocate, release};
};

TEST(SetUp, SurvivesALackOfMemoryAtEveryAllocation) {
  Diagram tiltedLoop = twoHinges(kSkew);
  // The closure ties the tip back to ground, and its hinge and slide suit the skew plane, so the
  // loop remains planar though tilted.
  tiltedLoop.joint("Closure", "Tip", kGround, {2, 0, 0}, {revolute("R1", kSkew), prismatic("P1", kAcrossSkew)});
  for (const Diagram& diagram : {tiltedLoop, carriedLoad(connectorKinds().back(), true)}) {
    CompiledMachine machine(diagram);
    Mechanism& mechanism = machine.mechanism;
    mechanism.allocator = &FailingAllocator::kPair;

    int failures = 0;
    // Creation returns nonzero on failure. Attempt n, counted from zero, lets n requests through
    // and refuses the next, so the failure point moves on by one allocation each time. The loop
    // ends at the first attempt that needs no more than it was granted, and the failures then
    // equal the allocations of a full set-up.
    for (FailingAllocator::successes = 0; createEngineMechanism(&mechanism); FailingAllocator::successes = ++failures) {
      ASSERT_THAT(getErrorMsg()->message, HasSubstr("Insufficient memory for data structure allocation.")) << failures;
      // A failed attempt must give back all that it took, and leave no engine data behind, since
      // the next attempt reuses the same mechanism.
      ASSERT_EQ(FailingAllocator::outstanding, 0) << failures;
      ASSERT_FALSE(mechanism.engineData);
    }
    // Each of set-up's blocks has failed once: at least the method tables, the link records and a joint's own.
    EXPECT_GE(failures, 4);

    // The failed attempts have left the geometry whole: the drawn pose still closes the loop.
    mechanism.methods->positionSweepMethod(mechanism);
    EXPECT_NO_THROW(mechanism.methods->assemblyCheckMethod(mechanism));
    // The successful attempt still holds its blocks, so the balance can return to zero only after
    // this.
    destroyEngineMechanism(&mechanism);
    EXPECT_EQ(FailingAllocator::outstanding, 0);
  }
}

TEST(Methods, HaveDistinctIdentifiersAndReportAMissingDimension) {
  std::set<std::string> texts;
  for (int identifier = 0; identifier < kMethodIdentifierCount; ++identifier) {
    texts.insert(methodIdentifierText(identifier));
    EXPECT_THAT(methodIdentifierText(identifier), ::testing::MatchesRegex("mech_[A-Za-z0-9_]{22}"));
  }
  // A set drops duplicates, so its size matches the count only if no two identifiers share a text.
  EXPECT_EQ(texts.size(), kMethodIdentifierCount);
  // The flag asks for the planar variant; the spatial one has the number directly after it.
  EXPECT_EQ(methodIdentifier(Method::ricatti, false), methodIdentifier(Method::ricatti, true) + 1);

  CompiledMachine machine(pendulum());
  Mechanism& planar = machine.build();
  const Console console;
  MechanismMethodTable::Step slot;
  // The supplied function must not end up in the slot of a planar machine. The slot still becomes
  // callable, but calling it reports an unknown method instead of running the function.
  MethodInstaller{planar}(slot, Method::scaleQuaternions, [](Mechanism&) { FAIL(); });
  slot(planar);
  EXPECT_THAT(console.text, HasSubstr("mech_scaleQuaternions_VID != mech_UNKNOWN_METHOD_ID"));
  EXPECT_THAT(console.text, HasSubstr(std::string(24, ' ') + "Daxel Assertion" + std::string(22, ' ') + "\n" +
                                      std::string(73, '-') + "\n\tForced Assertion at line "));
  EXPECT_THAT(console.text, HasSubstr("mech_method_table: UNKNOWN_METHOD called"));
  // The substitute is entered in the table as well, whereas the machines of the next test must
  // leave this entry at zero.
  EXPECT_EQ(planar.table[mech_UNKNOWN_METHOD_ID], 1);
}

TEST(Methods, ListedForCodeAreThoseThatTheElementsInstall) {
  const Diagram sensed = pendulum().senseBody("Tip", "Rod", {1, 0, 0}, {"CoordPosition", "Acceleration"});
  for (const bool planar : {true, false}) {
    SCOPED_TRACE(planar ? "plane" : "space");
    // The same pendulum is forced into space for the second pass, so differences in the list come
    // from the dimension and not from the machine.
    CompiledMachine machine(planar ? sensed : Diagram(sensed).environment(R"("Dimensionality": "3D Only")"));
    const Mechanism& mechanism = machine.build();
    ASSERT_EQ(isPlanar(mechanism), planar);
    // The two dimensions have separate identifiers, so the lookup must use the one that matches
    // this machine.
    const auto listed = [&](Method method) { return mechanism.table[methodIdentifier(method, planar)] != 0; };

    // Every general joint of a spatial machine answers for a quaternion, whether or not it has one.
    EXPECT_EQ(listed(Method::computeGeneralJointQuaternionError), !planar);
    EXPECT_EQ(listed(Method::addGeneralJointQuaternionEquations), !planar);
    EXPECT_FALSE(listed(Method::normaliseGeneralJointQuaternion));
    // The kinematic outputs call a body's own as a plain function.
    EXPECT_FALSE(listed(Method::bodyKinematicOutputs));
    EXPECT_TRUE(listed(Method::bodyDynamicOutputs));
    EXPECT_EQ(mechanism.table[mech_UNKNOWN_METHOD_ID], 0);
  }
}

}  // namespace
}  // namespace dynacore
