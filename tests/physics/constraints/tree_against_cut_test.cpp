// A joint behaves the same, and its sensors read the same, whether it is in the tree or closes a loop.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/support/run.h"

namespace test {
namespace {

using Primitives = std::vector<Primitive>;

// Neither axis has unit length or lies along a coordinate axis, so an error in one component or in
// the scaling shows up. The spans of "P" and "screw" are 0.1 times kSkew.
constexpr Vec kSkew{0.3, -0.5, 0.8};
constexpr Vec kOtherSkew{0.9, 0.4, 0.1};

struct Case {
  const char* name;
  Primitives primitives;
  const char* className = "Joint";
  Vec span{};  ///< from the base's point to the follower's
  bool planar = false;

  /// A massless link takes neither sensors nor actuators.
  bool isLink() const { return std::string_view(className).starts_with("Massless"); }
};

const Case kCases[] = {
    {"weld", {weld()}},
    {"R", {revolute("R1", kSkew)}},
    {"P", {prismatic("P1", kSkew)}, "Joint", {0.03, -0.05, 0.08}},
    {"S", {spherical()}},
    {"RR", {revolute("R1", kSkew), revolute("R2", kOtherSkew)}},
    {"SP", {spherical(), prismatic("P1", kSkew)}},
    {"RPR", {revolute("R1", kSkew), prismatic("P1", kY), revolute("R2", kOtherSkew)}, "Joint", {0, 0.2, 0}},
    {"PRPRRP",
     {prismatic("P1", kX), revolute("R1", kY), prismatic("P2", kY), revolute("R2", kZ), revolute("R3", kX),
      prismatic("P3", kZ)},
     "Joint",
     {0.1, 0.2, 0.1}},
    {"screw", {revolute("R1", kSkew)}, "ScrewJoint", {0.03, -0.05, 0.08}},
    {"skew RR link", {revolute("R1", kSkew), revolute("R2", kOtherSkew)}, "MasslessRR", {0.4, 0, 0}},
    {"RR link whose axes meet", {revolute("R1", kZ), revolute("R2", {1, 0, 1})}, "MasslessRR", {0.4, 0, 0}},
    {"RS link", {revolute("R1", kSkew), spherical()}, "MasslessRS", {0.4, 0, 0}},
    {"SS link", {spherical("S1"), spherical("S2")}, "MasslessSS", {0.4, 0, 0}},
    {"planar weld", {weld()}, "Joint", {}, true},
    {"planar R", {revolute("R1", {0, 0, -1})}, "Joint", {}, true},
    {"planar PRP",
     {prismatic("P1", kX), revolute("R1", kZ), prismatic("P2", {0.3, 1, 0})},
     "Joint",
     {0.1, 0.2, 0},
     true},
};

/// A tumbling arm carries the hand on the joint "Wrist". When that is cut, a free joint carries the hand instead.
Diagram arm(const Case& c, bool cut) {
  // A planar case keeps the wrist and both mass centres at z = 0. In space they stand at 0.1, -0.1
  // and 0.2, so the arm and the hand load the joint out of plane too.
  const double z = c.planar ? 0 : 0.1;
  const Vec wrist{0.6, 0.1, z};
  const Vec end{wrist[0] + c.span[0], wrist[1] + c.span[1], wrist[2] + c.span[2]};
  Diagram d;
  // The integrator and the constraints are held far tighter than the 1e-6 that the tests allow, so
  // that a difference between the runs comes from the joint's two forms and not from step error.
  d.solver(R"("stop": 0.3, "rel_tol": 1e-12, "abs_tol": 1e-12)")
      .environment(R"("ConstraintRelTolerance": 1e-10, "ConstraintAbsTolerance": 1e-10)")
      .environment(c.planar ? R"("Dimensionality": "2D Only")" : R"("Dimensionality": "3D Only")")
      .body("Arm", 2, diagonal(0.2, 0.3, 0.4), {0.3, 0, -z})
      .body("Hand", 1, diagonal(0.5, 0.3, 0.4), {0.9, 0.2, 2 * z})
      .joint("Shoulder", kGround, "Arm", {0, 0, 0}, {revolute("R1", c.planar ? kZ : Vec{0.2, 0.3, 1})})

      .actuate("Muscle", "Shoulder", "R1", "force", {"20"})
      .edge("Wrist", c.className, "Arm", "Hand", wrist, end, primitives(c.primitives))
      .senseBody("Tip", "Hand", {1, 0, 0}, {"CoordPosition", "Velocity", "Acceleration", "ArcVelocity"});
  if (!cut) return d;

  // The free joint takes away no freedom, with three coordinates in the plane and six in space.
  // The cut wrist is then all that ties the hand to the arm.
  Primitives free{prismatic("P1", kX), prismatic("P2", kY), revolute("R1", kZ)};
  if (!c.planar) free = {prismatic("P1", kX), prismatic("P2", kY), prismatic("P3", kZ), spherical()};
  return d.joint("Free", kGround, "Hand", {0.9, 0, 0}, free).set("Wrist", R"("CutJoint": true)");
}

void senseAll(Diagram& d, const Case& c) {
  if (c.isLink()) return;
  const std::map<std::string, Texts> outputs{{"revolute", {"Angle", "ArcVelocity", "ArcAcceleration", "Torque"}},
                                             {"prismatic", {"CoordPosition", "Velocity", "Acceleration", "Force"}},
                                             {"spherical", {"Quaternion", "QuaternionDT", "QuaternionDDT"}}};
  // A weld counts as a primitive too, so even a joint without coordinates reports its reactions
  // through its first one.
  const std::string first = c.primitives[0].name;
  d.senseJoint("OnBase", "Wrist", first, {"ReactionMoment", "ReactionForce"})
      .senseJoint("OnFollower", "Wrist", first, {"ReactionMoment", "ReactionForce"},
                  R"("ReactionSensedSide": "Follower", "ReactionReferenceFrame": "Local")");

  for (const Primitive& p : c.primitives) {
    // A weld has no entry in the map, and at() would throw for it.
    if (outputs.contains(p.type)) d.senseJoint("Read" + p.name, "Wrist", p.name, outputs.at(p.type));
  }
}

/// Runs every case in which `attach` can be applied to the last revolute or prismatic primitive; without it, all.
void expectSameRuns(const std::function<void(Diagram&, const std::string& primitive)>& attach) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string axis;
    for (const Primitive& p : c.primitives) {
      // Later primitives overwrite earlier ones: "RPR" ends with R2 and "SP" with P1, while "weld"
      // and "S" leave the name empty.
      if (p.type == "revolute" || p.type == "prismatic") axis = p.name;
    }
    if (attach && (axis.empty() || c.isLink())) continue;
    const auto run = [&](bool cut) {
      Diagram d = arm(c, cut);
      senseAll(d, c);
      if (attach) attach(d, axis);
      return simulate(d);
    };
    EXPECT_LT(largestDifference(run(false), run(true)), 1e-6);
  }
}

TEST(TreeAgainstCut, Free) { expectSameRuns(nullptr); }

TEST(TreeAgainstCut, WithAForceActuator) {
  expectSameRuns(
      [](Diagram& d, const std::string& axis) { d.actuate("Motor", "Wrist", axis, "force", {"2 + 5 * t"}); });
}

TEST(TreeAgainstCut, WithAMotionActuator) {
  expectSameRuns([](Diagram& d, const std::string& axis) {
    // Each signal is the derivative of the one before it. Position and speed are both zero at the
    // start, so the motion sets off smoothly from the drawn pose.
    d.actuate("Motor", "Wrist", axis, "motion", {"3 * t^3", "9 * t^2", "18 * t"});
  });
}

TEST(TreeAgainstCut, WithAnInitialCondition) {
  // These are R, P, screw and planar R. Each has a single primitive, so one starting condition
  // settles the whole wrist.
  for (const Case& c : {kCases[1], kCases[2], kCases[8], kCases[14]}) {
    SCOPED_TRACE(c.name);
    const auto run = [&](bool cut) {
      Diagram d = arm(c, cut);
      senseAll(d, c);
      d.start("Stay", "Shoulder", "R1", 0, 0);  // or the assembly would move the arm too
      return simulate(d.start("Start", "Wrist", c.primitives[0].name, 0.9, -2));
    };
    EXPECT_LT(largestDifference(run(false), run(true)), 1e-6);
  }
}

}  // namespace
}  // namespace test
