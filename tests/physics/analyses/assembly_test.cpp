// Assembly, and the choice among redundant constraint rows.
#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

/// A door whose hinges "Upper" and, if wanted, "Lower" lie on a line through the origin.
Diagram door(const Vec& axis, bool twoHinges) {
  Diagram d;
  d.body("Door", 20, diagonal(3, 2, 4), {0.4, 0.1, -0.3})
      .joint("Upper", kGround, "Door", {0, 0, 0}, {revolute("R1", axis)})
      .senseJoint("Swing", "Upper", "R1", {"Angle", "ArcVelocity", "Torque"});
  const Vec lower{-1.3 * axis[0], -1.3 * axis[1], -1.3 * axis[2]};
  if (twoHinges) d.joint("Lower", kGround, "Door", lower, {revolute("R1", axis)}, R"("CutJoint": true)");
  return d;
}

/// Two links on one pin at the origin, welded at their tips at (0.4, 0, 0) by "Tips": a compound pendulum. The first
/// pin "First" starts at `angle` and 1 rad/s; the sensors "A1" and "A2" follow the two pins.
Diagram weldedLinks(const std::string& cut, double angle) {
  Diagram d;
  d.body("Long", 1, diagonal(0.001, 0.01, 0.01), {0.2, 0, 0})
      .body("Short", 0.5, diagonal(0.001, 0.005, 0.005), {0.25, 0, 0})
      .joint("First", kGround, "Long", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("Second", kGround, "Short", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("Tips", "Long", "Short", {0.4, 0, 0}, {weld()})
      .start("Start", "First", "R1", angle, 1)
      .senseJoint("A1", "First", "R1", {"Angle", "ArcVelocity"})
      .senseJoint("A2", "Second", "R1", {"Angle", "ArcVelocity"});
  if (!cut.empty()) d.set(cut, R"("CutJoint": true)");
  return d;
}

TEST(Assembly, FollowsAFarInitialConditionOnTheDrawnBranch) {
  for (const char* cut : {"A", "C"}) {
    SCOPED_TRACE(cut);
    Linkage d = sliderCrank(0.3, 1, cut);
    d.start("Start", "A", "R1", 1.4, 2).solver(R"("stop": 0)");
    const Table table = simulate(d);
    const double height = 0.3 * std::cos(1.4);
    const double reach = std::sqrt(1 - height * height);
    EXPECT_NEAR(table.last("At2.CoordPosition[0]"), -0.3 * std::sin(1.4) + reach, 1e-12);
    EXPECT_NEAR(table.last("At2.Velocity[0]"), 2 * (-height + height * 0.3 * std::sin(1.4) / reach), 1e-12);
  }
}

Vec plus(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec times(double s, const Vec& a) { return {s * a[0], s * a[1], s * a[2]}; }
double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

/// The loops below turn a crank of `kCrank` on "A" at the origin, drawn at `kDrawn`. Its pin, turned from there:
constexpr double kCrank = 0.1;
constexpr double kDrawn = std::numbers::pi / 6;
Vec pinTurnedBy(double turn) { return {kCrank * std::cos(kDrawn + turn), kCrank * std::sin(kDrawn + turn), 0}; }

constexpr double kRod = 0.3;
const Vec kPin = pinTurnedBy(0);
const double kStroke = kPin[0] + std::sqrt(kRod * kRod - kPin[1] * kPin[1]);

/// A slider-crank with a rod of `kRod`, the slide along x through the crank's pin. The slider "Link2" is given an
/// inertia, so that it may turn on "C" in the tree.
Linkage drawnSliderCrank(const std::string& cut) {
  Linkage linkage({{"A", {0, 0, 0}}, {"B", kPin}, {"C", {kStroke, 0, 0}}, {"D", {kStroke, 0, 0}, prismatic("P1", kX)}},
                  cut);
  linkage.set("Link2", R"("Inertia": [[0.001, 0, 0], [0, 0.001, 0], [0, 0, 0.001]])");
  return linkage;
}

/// A crank-rocker, its rocker on "D".
Linkage drawnFourBar(const std::string& cut) {
  return {{{"A", {0, 0, 0}}, {"B", kPin}, {"C", {0.3, 0.25, 0}}, {"D", {0.3, -0.05, 0}}}, cut};
}

/// A spatial loop: the rocker on "D" turns about an axis out of the plane, and the coupler has a ball at each end
/// ("B", "C"), about whose line it may spin.
Linkage drawnSpatialFourBar(const std::string& cut) {
  return {{{"A", {0, 0, 0}},
           {"B", kPin, spherical()},
           {"C", {0.3, 0.25, 0.05}, spherical()},
           {"D", {0.3, -0.05, 0}, revolute("R1", {0, 0.3, 1})}},
          cut};
}

/// Where the branch on which each linkage is drawn puts the centre "At2" of the slider or the rocker.
Vec sliderOnDrawnBranch(double turn) {
  const Vec pin = pinTurnedBy(turn);
  return {pin[0] + std::sqrt(kRod * kRod - pin[1] * pin[1]), 0, 0};
}

/// The rocker's pin stays on the side of the line from the crank's pin to "D" on which it is drawn, the left.
Vec rockerOfFourBarOnDrawnBranch(double turn) {
  const Vec c{0.3, 0.25, 0};
  const Vec d{0.3, -0.05, 0};
  const double coupler = dot(minus(c, kPin), minus(c, kPin));  // squared lengths
  const double rocker = dot(minus(c, d), minus(c, d));
  const Vec pin = pinTurnedBy(turn);
  const Vec along = minus(d, pin);
  const double span = std::sqrt(dot(along, along));
  const double foot = (coupler - rocker + span * span) / (2 * span);
  const Vec up = times(std::sqrt(coupler - foot * foot) / span, {-along[1], along[0], 0});
  return times(0.5, plus(plus(pin, times(foot / span, along)), plus(up, d)));
}

/// The rocker turns by the root of |C(φ) - B|² = |C₀ - B₀|² that is 0 where it is drawn; the crank turns it fully.
Vec rockerOfSpatialFourBarOnDrawnBranch(double turn) {
  const Vec d{0.3, -0.05, 0};
  const Vec axis = times(1 / std::sqrt(1.09), {0, 0.3, 1});
  const Vec arm = minus({0.3, 0.25, 0.05}, d);
  const Vec along = times(dot(arm, axis), axis);
  const Vec radial = minus(arm, along);
  const Vec couplerSpan = minus({0.3, 0.25, 0.05}, kPin);
  const auto angle = [&](double crank) {
    const Vec toPin = minus(d, pinTurnedBy(crank));
    const Vec fixed = plus(toPin, along);
    const double c = 2 * dot(toPin, radial);
    const double s = 2 * dot(toPin, cross(axis, radial));
    const double reach = dot(couplerSpan, couplerSpan) - dot(fixed, fixed) - dot(radial, radial);
    return std::atan2(s, c) + std::acos(reach / std::hypot(c, s));
  };
  const double phi = angle(turn) - angle(0);
  const Vec pin = plus(d, plus(along, plus(times(std::cos(phi), radial), times(std::sin(phi), cross(axis, radial)))));
  return times(0.5, plus(pin, d));
}

/// Holds a primitive `position` from its drawn pose from the start: by an initial condition, or by a motion driver in
/// the analysis `drivenIn`.
void hold(Diagram& d, const std::string& joint, const std::string& primitive, double position, bool driven,
          const std::string& drivenIn = "Kinematics") {
  if (driven) {
    d.actuate("Motor", joint, primitive, "motion", {json(position), "0", "0"})
        .environment(R"("AnalysisType": ")" + drivenIn + '"');
  } else {
    d.start("Start", joint, primitive, position, 0);
  }
}

// The first attempt of the assembly goes to the initial condition, or to where a motion driver starts, at once, and
// from there the position solver used to close the loop on whichever branch lay nearest in the coordinates of the cut
// it was given.
TEST(Assembly, AFarInitialConditionKeepsTheDrawnBranchWhicheverJointIsCut) {
  struct Case {
    const char* name;
    Linkage (*linkage)(const std::string& cut);
    Vec (*drawnBranch)(double turn);
    std::vector<std::string> dimensions;
    const char* drivenIn;  ///< the analysis that drives the crank: a coupler that may spin makes no kinematic machine
  };
  const Case cases[] = {
      {"slider-crank", drawnSliderCrank, sliderOnDrawnBranch, {"Auto-detect", "3D Only"}, "Kinematics"},
      {"four-bar", drawnFourBar, rockerOfFourBarOnDrawnBranch, {"Auto-detect", "3D Only"}, "Kinematics"},
      {"spatial four-bar", drawnSpatialFourBar, rockerOfSpatialFourBarOnDrawnBranch, {"3D Only"}, "Forward dynamics"},
  };
  for (const Case& c : cases) {
    for (const double turn : {2.6, 4.0, 2 * std::numbers::pi - 0.3}) {
      for (const bool driven : {false, true}) {
        for (const std::string& dimensions : c.dimensions) {
          for (const std::string solver : {"Stabilizing", "Tolerancing", "Machine precision"}) {
            for (const std::string cut : {"A", "B", "C", "D"}) {
              SCOPED_TRACE(std::string(c.name) + " " + json(turn) + (driven ? " driven " : " started ") + dimensions +
                           " " + solver + " cut " + cut);
              Linkage d = c.linkage(cut);
              hold(d, "A", "R1", turn, driven, c.drivenIn);
              d.solver(R"("stop": 0)")
                  .environment(R"("Dimensionality": ")" + dimensions + R"(", "ConstraintSolverType": ")" + solver +
                               '"');
              const Vec centre = simulate(d).vec("At2.CoordPosition", 0);
              const Vec expected = c.drawnBranch(turn);
              for (int k = 0; k < 3; ++k) EXPECT_NEAR(centre[k], expected[k], 1e-9) << k;
            }
          }
        }
      }
    }
  }
}

/// A chain of drag-link stages on hinges "H0", "H1", ... 0.2 m apart: in each a crank of 0.6 m on one hinge and a
/// coupler of 0.7 m turn the next hinge's link, whose pin for the next coupler stands 40 degrees ahead. The first
/// crank is drawn at 30 degrees. Returns the angle of each link with its first hinge's turned by `turn`.
std::vector<double> dragLinkAngles(int stages, double turn) {
  const double ahead = 40 * std::numbers::pi / 180;
  std::vector<double> angles{30 * std::numbers::pi / 180 + turn};
  for (int k = 0; k < stages; ++k) {
    const double x = 0.6 * std::cos(angles.back()) - 0.2, y = 0.6 * std::sin(angles.back());
    const double reach = std::hypot(x, y);
    angles.push_back(std::atan2(y, x) + std::acos((0.36 + reach * reach - 0.49) / (1.2 * reach)) + ahead);
  }
  return angles;
}

/// That chain drawn, its couplers' pins "P0", "Q0", "P1", ...; `cut` of "P" or "Q" cuts those pins of every stage.
Diagram dragLinkChain(int stages, const std::string& cut) {
  const std::vector<double> angles = dragLinkAngles(stages, 0);
  const double ahead = 40 * std::numbers::pi / 180;
  const auto at = [](int hinge, double length, double angle) {
    return Vec{0.2 * hinge + length * std::cos(angle), length * std::sin(angle), 0};
  };
  Diagram d;
  for (int k = 0; k <= stages; ++k) {
    const std::string link = "L" + std::to_string(k);
    d.body(link, 0.5, diagonal(0.001, 0.01, 0.01), at(k, 0.3, angles[k]))
        .joint("H" + std::to_string(k), kGround, link, {0.2 * k, 0, 0}, {revolute("R1", kZ)});
  }
  for (int k = 0; k < stages; ++k) {
    const std::string stage = std::to_string(k);
    const Vec pin = at(k, 0.6, angles[k]), next = at(k + 1, 0.6, angles[k + 1] - ahead);
    d.body("C" + stage, 0.5, diagonal(0.001, 0.01, 0.01), times(0.5, plus(pin, next)))
        .joint("P" + stage, "L" + stage, "C" + stage, pin, {revolute("R1", kZ)})
        .joint("Q" + stage, "C" + stage, "L" + std::to_string(k + 1), next, {revolute("R1", kZ)});
    if (!cut.empty()) d.set(cut + stage, R"("CutJoint": true)");
  }
  return d.senseJoint("Last", "H" + std::to_string(stages), "R1", {"Angle"});
}

// A far start of a chain of many loops is reached in steps that keep a factor of the Jacobian across them, and each
// link ends where turning the first crank continuously puts it.
TEST(Assembly, AFarStartOfAChainOfLoopsKeepsTheDrawnBranch) {
  constexpr int kStages = 6;
  for (const double turn : {200 * std::numbers::pi / 180, -300 * std::numbers::pi / 180}) {
    const std::vector<double> drawn = dragLinkAngles(kStages, 0), turned = dragLinkAngles(kStages, turn);
    for (const bool driven : {false, true}) {
      for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
        for (const std::string solver : {"Stabilizing", "Tolerancing", "Machine precision"}) {
          for (const std::string cut : {"", "P", "Q"}) {
            SCOPED_TRACE(json(turn) + (driven ? " driven " : " started ") + dimensions + " " + solver + " cut " + cut);
            Diagram d = dragLinkChain(kStages, cut);
            hold(d, "H0", "R1", turn, driven);
            d.solver(R"("stop": 0)")
                .environment(R"("Dimensionality": ")" + dimensions + R"(", "ConstraintSolverType": ")" + solver + '"');
            const double last = simulate(d).at("Last.Angle", 0);
            EXPECT_NEAR(std::remainder(last - (turned.back() - drawn.back()), 2 * std::numbers::pi), 0, 1e-9);
          }
        }
      }
    }
  }
}

/// Three cranks of 0.5 m, "H1" to "H3" on ground hinges 1 m apart, drawn 50 degrees below the horizontal, carry one
/// coupler on the pins "P1" to "P3". "P3" is cut, and `cut` too, or for the second loop the joint that the program
/// chooses. "S1" to "S3" follow the cranks' angles.
Diagram crankedParallelogram(const std::string& cut) {
  const double angle = -50 * std::numbers::pi / 180;
  const Vec arm{0.5 * std::cos(angle), 0.5 * std::sin(angle), 0};
  Diagram d;
  d.body("Coupler", 2, diagonal(0.1, 0.1, 0.4), {1 + arm[0], arm[1], 0});
  for (const std::string k : {"1", "2", "3"}) {
    const Vec hinge{std::stod(k) - 1, 0, 0};
    d.body("Crank" + k, 1, diagonal(0.02, 0.02, 0.02), plus(hinge, times(0.5, arm)))
        .joint("H" + k, kGround, "Crank" + k, hinge, {revolute("R1", kZ)})
        .joint("P" + k, "Crank" + k, "Coupler", plus(hinge, arm), {revolute("R1", kZ)})
        .senseJoint("S" + k, "H" + k, "R1", {"Angle"});
  }
  d.set("P3", R"("CutJoint": true)").settings(R"("WarnOnRedundantConstraints": false)");
  if (!cut.empty()) d.set(cut, R"("CutJoint": true)");
  return d;
}

// An over-constrained loop has more rows than rank, and which of them are independent changes as it moves: those
// chosen where the assembly starts cannot carry a held cut joint to its value. The Bennett linkage's cut is the
// crank's hinge unless another is marked; a start a quarter turn below the drawn cranks hangs them straight down.
TEST(Assembly, AnOverConstrainedLoopTakesAnInitialConditionOnItsCutJoint) {
  const double alpha = 30 * std::numbers::pi / 180, beta = 75 * std::numbers::pi / 180,
               crank = 40 * std::numbers::pi / 180;
  const auto turned = [](double a, double b) { return std::remainder(a - b, 2 * std::numbers::pi); };
  for (const double turn : {100.0, 150.0, 200.0}) {
    for (const bool driven : {false, true}) {
      for (const std::string solver : {"Stabilizing", "Tolerancing", "Machine precision"}) {
        for (const std::string cut : {"", "A", "B", "C", "D"}) {
          SCOPED_TRACE("Bennett " + json(turn) + (driven ? " driven " : " started ") + solver + " cut " + cut);
          Linkage d = bennett(alpha, beta, crank);
          d.set("C", R"("CutJoint": false)");
          if (!cut.empty()) d.set(cut, R"("CutJoint": true)");
          hold(d, "A", "R1", turn * std::numbers::pi / 180, driven);
          d.solver(R"("stop": 0)").environment(R"("ConstraintSolverType": ")" + solver + '"');
          const Table table = simulate(d);
          const double a = turn * std::numbers::pi / 180;
          const double b = turned(bennettAngle(alpha, beta, crank + a), bennettAngle(alpha, beta, crank));
          EXPECT_NEAR(turned(table.last("HingeA.Angle"), a), 0, 1e-9);
          EXPECT_NEAR(turned(table.last("HingeB.Angle"), b), 0, 1e-9);
          EXPECT_NEAR(turned(table.last("HingeC.Angle"), -a), 0, 1e-9);
          EXPECT_NEAR(turned(table.last("HingeD.Angle"), -b), 0, 1e-9);
        }
      }
    }
  }
  for (const double turn : {-0.7, -0.71, std::numbers::pi / -4.5}) {
    for (const bool driven : {false, true}) {
      for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
        for (const std::string cut : {"", "H1", "H2", "P1", "P2"}) {
          SCOPED_TRACE("cranks " + json(turn) + (driven ? " driven " : " started ") + dimensions + " cut " + cut);
          Diagram d = crankedParallelogram(cut);
          hold(d, "H1", "R1", turn, driven);
          d.solver(R"("stop": 0)").environment(R"("Dimensionality": ")" + dimensions + '"');
          const Table table = simulate(d);
          for (const std::string k : {"1", "2", "3"}) EXPECT_NEAR(table.last("S" + k + ".Angle"), turn, 1e-9) << k;
        }
      }
    }
  }
}

// Moved along its slide past the reach of the branch on which it is drawn, the piston could only stand on the other;
// moved past the reach of either branch, or the rocker past its range, the loop cannot close at all. Either way the
// joint that is moved is to blame, not the one at which the loop is cut.
TEST(Assembly, SaysThatTheDrawnBranchCannotTakeAFarInitialCondition) {
  struct Case {
    const char* name;
    Linkage (*linkage)(const std::string& cut);
    const char* primitive;  ///< of "D"
    double position;
  };
  // "D" carries the ground, so that the slide's coordinate grows as the piston comes closer to the crank.
  const Case cases[] = {
      {"slide onto the other branch", drawnSliderCrank, "P1", kStroke + 0.3},
      {"slide 5 cm past the reach", drawnSliderCrank, "P1", kStroke - kCrank - kRod - 0.05},
      {"slide 1 mm past the reach", drawnSliderCrank, "P1", kStroke - kCrank - kRod - 0.001},
      {"rocker past its range", fourBar, "R1", 2.5},
  };
  for (const Case& c : cases) {
    for (const bool driven : {false, true}) {
      for (const std::string cut : {"A", "B", "C", "D"}) {
        Linkage d = c.linkage(cut);
        hold(d, "D", c.primitive, c.position, driven);
        EXPECT_THAT(runFailure(d), AllOf(HasSubstr("cannot be reached from the drawn configuration"), HasSubstr("m/D")))
            << c.name << " cut " << cut << (driven ? " driven" : " started");
      }
    }
  }
}

// No path of the four-bar turns its rocker a whole turn, but the bodies stand as they would a whole turn less.
TEST(Assembly, ARockerHeldMoreThanAWholeTurnAwayStandsAsAWholeTurnLessPutsIt) {
  for (const bool driven : {false, true}) {
    for (const std::string cut : {"A", "B", "C", "D"}) {
      const auto coupler = [&](double turn) {
        Linkage d = drawnFourBar(cut);
        hold(d, "D", "R1", turn, driven);
        return simulate(d.solver(R"("stop": 0)")).vec("At1.CoordPosition", 0);
      };
      const Vec near = coupler(-0.2);
      const Vec far = coupler(-0.2 + 2 * std::numbers::pi);
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(far[k], near[k], 1e-12) << cut << (driven ? " driven " : " started ") << k;
    }
  }
}

/// A slider-crank whose slide along x stands `kOffset` above the crank's pivot "A", drawn with the crank at 0.5 rad.
constexpr double kOffset = 0.05;
Linkage offsetSliderCrank(const std::string& cut) {
  const Vec pin{kCrank * std::cos(0.5), kCrank * std::sin(0.5), 0};
  const Vec slider{pin[0] + std::sqrt(kRod * kRod - (kOffset - pin[1]) * (kOffset - pin[1])), kOffset, 0};
  Linkage linkage({{"A", {0, 0, 0}}, {"B", pin}, {"C", slider}, {"D", slider, prismatic("P1", kX)}}, cut);
  linkage.set("Link2", R"("Inertia": [[0.001, 0, 0], [0, 0.001, 0], [0, 0, 0.001]])");
  return linkage;
}

// At the end of its stroke, where crank and rod lie in line, the piston can only stand still: any speed of its own
// asks for a motion of the crank's pin along the crank. Started turning there, the crank is fine.
TEST(Assembly, SaysThatTheLoopsCannotTakeAStartingVelocity) {
  const double pinAngle = 0.5;
  const Vec drawnPin{kCrank * std::cos(pinAngle), kCrank * std::sin(pinAngle), 0};
  const double drawn = drawnPin[0] + std::sqrt(kRod * kRod - std::pow(kOffset - drawnPin[1], 2));
  const double end = std::sqrt(std::pow(kCrank + kRod, 2) - kOffset * kOffset);
  struct Case {
    const char* name;
    const char* joint;
    const char* primitive;
    double position, velocity;
    bool refused;
  };
  const Case cases[] = {
      {"piston moving at the end of its stroke", "D", "P1", drawn - end, 0.7, true},  // "D" carries the ground
      {"piston at rest there", "D", "P1", drawn - end, 0, false},
      {"crank turning there", "A", "R1", std::atan2(kOffset, end) - pinAngle, 2, false},
  };
  for (const Case& c : cases) {
    for (const bool driven : {false, true}) {
      for (const std::string cut : {"A", "B", "C", "D"}) {
        SCOPED_TRACE(std::string(c.name) + " cut " + cut + (driven ? " driven" : " started"));
        Linkage d = offsetSliderCrank(cut);
        d.solver(R"("stop": 0)");
        if (driven) {
          d.actuate("Motor", c.joint, c.primitive, "motion",
                    {json(c.position) + " + " + json(c.velocity) + " * t", json(c.velocity), "0"});
        } else {
          d.start("Start", c.joint, c.primitive, c.position, c.velocity);
        }
        if (c.refused) {
          EXPECT_THAT(runFailure(d), AllOf(HasSubstr("The starting velocity that initial conditions or motion inputs "
                                                     "give this joint"),
                                           HasSubstr("m/" + std::string(c.joint))));
          continue;
        }
        const Table table = simulate(d);
        EXPECT_NEAR(table.last("At2.CoordPosition[0]"), end, 1e-9);
        EXPECT_NEAR(table.last("At2.Velocity[0]"), 0, 1e-9);
      }
    }
  }
}

TEST(Redundancy, ASecondDriverOnOneFreedomIsRefused) {
  for (const std::string second : {"D", "C"}) {
    Linkage d = fourBar();
    d.actuate("Motor", "A", "R1", "motion", {"t", "1", "0"}).actuate("Rival", second, "R1", "motion", {"0", "0", "0"});
    EXPECT_THAT(runFailure(d), HasSubstr("Motion is overdetermined by redundant driver(s)")) << second;
  }
}

// Before the weld closes, the first pin's column is independent of the second's: only the closed loop can tell
// whether the initial condition is redundant. A start a right angle away also closes on rows chosen anew.
TEST(Redundancy, AnInitialConditionOnWeldedLinksMovesThemAlikeWhicheverJointIsCut) {
  const Console console;
  for (const double angle : {0.8, std::numbers::pi / 2}) {
    for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
      for (const std::string solver : {"Stabilizing", "Tolerancing", "Machine precision"}) {
        SCOPED_TRACE(json(angle) + " " + dimensions + " " + solver);
        const auto run = [&](const std::string& cut) {
          Diagram d = weldedLinks(cut, angle)
                          .environment(R"("Dimensionality": ")" + dimensions + R"(", "ConstraintSolverType": ")" +
                                       solver + '"');
          return simulate(d);
        };
        const Table welded = run("Tips");
        EXPECT_LT(largestDifference(welded, run("Second")), 1e-9);
        EXPECT_LT(largestDifference(welded, run("")), 1e-9);
      }
    }
  }
}

// Whether the second pin's start agrees with the first's or not, the closed loop leaves it nothing to set.
TEST(Redundancy, ASecondDriverOnWeldedLinksIsRefused) {
  const std::vector<std::function<void(Diagram&)>> seconds = {
      [](Diagram& d) { d.start("Again", "Second", "R1", 0.8, 1); },
      [](Diagram& d) { d.start("Again", "Second", "R1", 0.5, 1); },
      [](Diagram& d) { d.actuate("Motor", "Second", "R1", "motion", {"0.8 + t", "1", "0"}); }};
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    Diagram d = weldedLinks("Tips", 0.8);
    seconds[i](d);
    EXPECT_THAT(runFailure(d),
                AllOf(HasSubstr("Motion is overdetermined by redundant driver(s)"), HasSubstr("m/First")))
        << i;
  }
}

TEST(Redundancy, AFlatLoopInSpaceDropsThreeRowsAndSaysSoOnce) {
  Linkage d = fourBar();
  const Table planar = simulate(d);
  d.environment(R"("Dimensionality": "3D Only")").settings(R"("WarnOnRedundantConstraints": true)");
  const Console console;
  EXPECT_LT(largestDifference(planar, simulate(d)), 1e-7);
  EXPECT_EQ(console.text, "Warning: 3 position constraint equations associated with block: m/C were redundant. \n");
}

// The second hinge's rows are nothing but rounding noise, which must not pass for a constraint.
TEST(Redundancy, ADoorOnTwoSkewHingesSwingsAsOnOne) {
  const Console console;
  for (const Vec& axis : {Vec{0.3, 0.9, 0.2}, Vec{-0.71, 0.13, 0.55}, Vec{0.1, -0.2, 0.77}}) {
    for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
      for (const bool driven : {false, true}) {
        SCOPED_TRACE(json(axis) + dimensions + (driven ? " driven" : ""));
        const auto run = [&](bool twoHinges) {
          Diagram d = door(axis, twoHinges).environment(R"("Dimensionality": ")" + dimensions + '"');
          if (driven) d.actuate("Opener", "Upper", "R1", "motion", {"t^2", "2*t", "2"});
          return simulate(d);
        };
        EXPECT_LT(largestDifference(run(false), run(true)), 1e-7);
      }
    }
  }
}

TEST(Redundancy, WarnsOfASingularStart) {
  Linkage d({{"A", {0, 0, 0}}, {"B", {1, 0, 0}}, {"C", {2.5, 0, 0}}, {"D", {1.5, 0, 0}}}, "C");
  d.solver(R"("stop": 0)").settings(R"("WarnOnSingularInitialAssembly": true)");
  const Console console;
  simulate(d);
  EXPECT_EQ(console.text,
            "Warning: The initial configuration has 1 active constraint, but a perturbation of the initial "
            "configuration has 2 constraints. \n");
}

}  // namespace
}  // namespace test
