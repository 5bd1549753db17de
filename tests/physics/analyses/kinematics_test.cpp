// The kinematics mode: motion from closed forms, loads against forward dynamics, and the machines that it refuses.
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

const std::string kKinematics = R"("AnalysisType": "Kinematics")";

TEST(Kinematics, ASliderCrankFollowsItsClosedForm) {
  for (const char* cut : {"A", "C"}) {
    SCOPED_TRACE(cut);
    Linkage d = sliderCrank(0.3, 1, cut);
    d.environment(kKinematics)
        .solver(R"("stop": 4)")
        .actuate("Motor", "A", "R1", "motion", {"t^2", "2*t", "2"})
        .senseJoint("Slide", "D", "P1", {"Acceleration"});
    const auto position = [](double t) {
      return -0.3 * std::sin(t * t) + std::sqrt(1 - std::pow(0.3 * std::cos(t * t), 2));
    };
    const Table table = simulate(d);
    for (std::size_t row = 0; row < table.size(); ++row) {
      const double t = table.at("time", row);
      const double h = 1e-4;
      EXPECT_NEAR(table.at("At2.CoordPosition[0]", row), position(t), 1e-10);
      EXPECT_NEAR(table.at("At2.Velocity[0]", row), (position(t + h) - position(t - h)) / (2 * h), 1e-5);
      EXPECT_NEAR(-table.at("Slide.Acceleration", row), (position(t + h) - 2 * position(t) + position(t - h)) / (h * h),
                  1e-4);
    }
  }
}

/// A parallelogram: cranks of 0.3 m on "A" and "D", 0.8 m apart, the crank drawn at `drawn`. Its rocker stays parallel
/// to the crank however far that turns, through the pose where all four links lie along the ground too: there the
/// crossed linkage meets it, and a position solve may land on either.
Linkage parallelogramOfCranks(double drawn, const std::string& cut) {
  const Vec pin{0.3 * std::cos(drawn), 0.3 * std::sin(drawn), 0};
  return {{{"A", {0, 0, 0}}, {"B", pin}, {"C", {0.8 + pin[0], pin[1], 0}}, {"D", {0.8, 0, 0}}}, cut};
}

/// Where the rocker's centre stands with the crank at `crank`.
Vec rockerOfParallelogram(double crank) { return {0.8 + 0.15 * std::cos(crank), 0.15 * std::sin(crank), 0}; }

// The branch is the one that the crank reaches turning from where it is drawn, whichever joint is cut and however
// far apart the output steps stand; started just past the flat pose, or driven across it in steps of up to a
// quarter turn, the linkage used to cross under some cuts.
TEST(Kinematics, AParallelogramStaysOneThroughItsFlatPose) {
  constexpr double kDegree = std::numbers::pi / 180;
  struct Case {
    double drawn;  ///< the crank's angle
    double start;  ///< how far the motor has turned it at the start
    double rate;
    double outputStep;
  };
  const Case cases[] = {
      {45 * kDegree, 136 * kDegree, 0, 0.1},  // 1 degree past the flat pose
      {45 * kDegree, 140 * kDegree, 0, 0.1},  //
      {45 * kDegree, -46 * kDegree, 0, 0.1},  // past it the other way
      {185 * kDegree, 0, -0.5, 0.5},          // 14 degrees a row
      {185 * kDegree, 0, 0.5, 0.5},           // to the flat pose at 360 degrees
      {185 * kDegree, 0, -0.5, 3.1},          // a quarter turn a row
      {0.3, 0, 12.5, 0.2},                    // across a flat pose from near the widest, in a row
  };
  for (const Case& c : cases) {
    for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
      for (const std::string solver : {"Stabilizing", "Tolerancing", "Machine precision"}) {
        for (const std::string cut : {"A", "B", "C", "D"}) {
          SCOPED_TRACE(json(c.drawn) + " " + json(c.start) + " " + json(c.rate) + " " + json(c.outputStep) + " " +
                       dimensions + " " + solver + " cut " + cut);
          Linkage d = parallelogramOfCranks(c.drawn, cut);
          d.actuate("Motor", "A", "R1", "motion", {json(c.start) + " + " + json(c.rate) + "*t", json(c.rate), "0"})
              .environment(kKinematics + R"(, "Dimensionality": ")" + dimensions + R"(", "ConstraintSolverType": ")" +
                           solver + '"')
              .solver(R"("stop": 13, "output_step": )" + json(c.outputStep));
          const Table table = simulate(d);
          for (std::size_t row = 0; row < table.size(); ++row) {
            const Vec expected = rockerOfParallelogram(c.drawn + c.start + c.rate * table.at("time", row));
            const Vec centre = table.vec("At2.CoordPosition", row);
            for (int k = 0; k < 2; ++k) ASSERT_NEAR(centre[k], expected[k], 1e-4) << "row " << row << " " << k;
          }
        }
      }
    }
  }
}

/// Where the rocker's centre of `fourBar` stands with its crank turned by `turn` from where it is drawn, upright: pin
/// C is where the circles about B and D of the coupler's and the rocker's lengths meet, on the side it is drawn on.
Vec rockerOfFourBar(double turn) {
  const double coupler = std::hypot(0.9, 0.4), rocker = std::hypot(0.1, 0.7);
  const double bx = -0.3 * std::sin(turn), by = 0.3 * std::cos(turn);
  const double dx = 1 - bx, dy = -by, d = std::hypot(dx, dy);
  const double along = (coupler * coupler - rocker * rocker + d * d) / (2 * d);
  const double across = std::sqrt(coupler * coupler - along * along);
  const double cx = bx + (along * dx - across * dy) / d, cy = by + (along * dy + across * dx) / d;
  return {(1 + cx) / 2, cy / 2, 0};
}

// A crank-rocker holds no choice of branch on its way between rows, however far apart they stand: the way goes in a
// few long steps there, and must still land each row on the drawn branch, under every cut and in space too.
TEST(Kinematics, ACrankRockerKeepsItsBranchInLongStepsBetweenCoarseRows) {
  for (const double perRow : {0.5, 1.5, 3.0}) {
    for (const std::string dimensions : {"Auto-detect", "3D Only"}) {
      for (const std::string cut : {"A", "B", "C", "D"}) {
        SCOPED_TRACE(json(perRow) + " rad a row, " + dimensions + ", cut " + cut);
        Linkage d = fourBar(cut);
        d.actuate("Motor", "A", "R1", "motion", {json(perRow) + "*t", json(perRow), "0"})
            .environment(kKinematics + R"(, "Dimensionality": ")" + dimensions + '"')
            .solver(R"("stop": 40, "output_step": 1)");
        const Table table = simulate(d);
        ASSERT_EQ(table.size(), 41U);
        for (std::size_t row = 0; row < table.size(); ++row) {
          const Vec expected = rockerOfFourBar(perRow * table.at("time", row));
          const Vec centre = table.vec("At2.CoordPosition", row);
          for (int k = 0; k < 2; ++k) ASSERT_NEAR(centre[k], expected[k], 1e-9) << "row " << row << " " << k;
        }
      }
    }
  }
}

/// How far hinges A and B of a Bennett linkage drawn with hinge A at `drawn` stand from their closed-form relation at a
/// row.
double bennettDefect(const Table& table, std::size_t row, double alpha, double beta, double drawn) {
  const double a = (drawn + table.at("HingeA.Angle", row)) / 2;
  const double b = (bennettAngle(alpha, beta, drawn) + table.at("HingeB.Angle", row)) / 2;
  return std::sin((beta - alpha) / 2) * std::sin(a) * std::sin(b) -
         std::sin((beta + alpha) / 2) * std::cos(a) * std::cos(b);
}

// Which of a Bennett linkage's cut rows are independent changes as it moves. Between output rows the analysis follows
// it however far apart they stand, whichever hinge is cut: the hinges keep their closed-form relation at every row.
// Driven 0.3 rad a row or more, the loop used to come apart.
TEST(Kinematics, ABennettLinkageHoldsTogetherInCoarseOutputSteps) {
  constexpr double kDegree = std::numbers::pi / 180;
  struct Shape {
    double alpha, beta, drawn;  ///< degrees
  };
  for (const Shape& shape : {Shape{30, 75, 40}, Shape{50, 28, 57}, Shape{60, 120, -30}}) {
    const double alpha = shape.alpha * kDegree, beta = shape.beta * kDegree, drawn = shape.drawn * kDegree;
    for (const double perRow : {0.075, 0.3, std::numbers::pi / 2}) {
      for (const std::string solver : {"Stabilizing", "Tolerancing", "Machine precision"}) {
        for (const std::string cut : {"A", "B", "C", "D"}) {
          SCOPED_TRACE(json(shape.alpha) + "/" + json(shape.beta) + " from " + json(shape.drawn) + ", " + json(perRow) +
                       " rad a row, " + solver + ", cut " + cut);
          Linkage d = bennett(alpha, beta, drawn, cut);
          d.environment(kKinematics + R"(, "ConstraintSolverType": ")" + solver + '"')
              .solver(R"("stop": )" + json(2 * std::numbers::pi) + R"(, "output_step": )" + json(perRow))
              .actuate("Motor", "A", "R1", "motion", {"-t", "-1", "0"});
          const Table table = simulate(d);
          ASSERT_NEAR(table.last("time"), 2 * std::numbers::pi, 1e-9);
          for (std::size_t row = 0; row < table.size(); ++row) {
            ASSERT_NEAR(bennettDefect(table, row, alpha, beta, drawn), 0, 1e-8) << "row " << row;
          }
        }
      }
    }
  }
}

// Beside its dead points a Bennett linkage's independent rows turn: a row used to be written with the loop open where
// the rows in use had faded, and a long run in coarse rows used to stop where the way between two rows failed on them.
TEST(Kinematics, ABennettLinkageDrivenLongInCoarseRowsStaysClosed) {
  constexpr double kDegree = std::numbers::pi / 180;
  const double alpha = 40 * kDegree, beta = 70 * kDegree, drawn = 40 * kDegree;
  struct Case {
    const char* cut;
    double perRow;
    int rows;
  };
  // Cut at its driven hinge, the linkage used to stop beside a dead point where the rows chosen there outnumbered the
  // free coordinates, or where the tangent that the last row ended on led no step.
  for (const Case& c : {Case{"C", 1, 9000}, Case{"B", 1, 9000}, Case{"A", 1.2, 6500}, Case{"A", 1.5, 6500}}) {
    SCOPED_TRACE(std::string("cut ") + c.cut + ", " + json(c.perRow) + " rad a row");
    Linkage d = bennett(alpha, beta, drawn, c.cut);
    d.environment(kKinematics + R"(, "ConstraintRelTolerance": 1e-10, "ConstraintAbsTolerance": 1e-10)")
        .solver(R"("stop": )" + json(c.rows) + R"(, "output_step": 1)")
        .actuate("Motor", "A", "R1", "motion", {json(-c.perRow) + "*t", json(-c.perRow), "0"});
    const Table table = simulate(d);
    ASSERT_EQ(table.last("time"), c.rows);
    for (std::size_t row = 0; row < table.size(); ++row) {
      ASSERT_NEAR(bennettDefect(table, row, alpha, beta, drawn), 0, 1e-8) << "row " << row;
      // Pin C as either of its links carries it.
      const Vec one = table.vec("Cut1.CoordPosition", row), other = table.vec("Cut2.CoordPosition", row);
      ASSERT_LT(std::hypot(one[0] - other[0], one[1] - other[1], one[2] - other[2]), 1e-9) << "row " << row;
    }
  }
}

// A Bennett linkage of links 0.3 m and twists 40 and 70 degrees, its driven hinge J1 cut, driven 1 rad a row.
const char* const kBennettCutAtItsDrivenHinge = R"({
"name": "bennett", "solver": {"stop": 1.0, "output_step": 0.00015384615384615385},
 "blocks": {
  "World": {"ClassName": "Environment", "AnalysisType": "Kinematics", "ConstraintRelTolerance": 1e-10,
    "ConstraintAbsTolerance": 1e-10, "Gravity": [0, 0, -9.81]},
  "G1": {"ClassName": "Ground"},
  "G2": {"ClassName": "Ground", "CoordPosition": [-0.4385706600244631, -4.85722573273506e-17,
    6.938893903907228e-17]},
  "L1": {"ClassName": "Body", "Mass": 1, "Inertia": [[0.01, 0, 0], [0, 0.01, 0], [0, 0, 0.01]],
    "CG": [{"Position": [0.08104534588022096, 0.12622064772118446, 0.0]}], "WorkingFrames": [{"Name": "a",
    "Position": [0.0, 0.0, 0.0]}, {"Name": "b", "Position": [0.1620906917604419, 0.25244129544236893, 0.0]}]},
  "L2": {"ClassName": "Body", "Mass": 1, "Inertia": [[0.01, 0, 0], [0, 0.01, 0], [0, 0, 0.01]],
    "CG": [{"Position": [0.0030803970723394802, 0.10902227149373095, 0.04725215033621366]}],
    "WorkingFrames": [{"Name": "a", "Position": [0.1620906917604419, 0.25244129544236893, 0.0]}, {"Name": "b",
    "Position": [-0.15592989761576295, -0.03439675245490703, 0.09450430067242732]}]},
  "L3": {"ClassName": "Body", "Mass": 1, "Inertia": [[0.01, 0, 0], [0, 0.01, 0], [0, 0, 0.01]],
    "CG": [{"Position": [-0.297250278820113, -0.01719837622745354, 0.047252150336213695]}],
    "WorkingFrames": [{"Name": "a", "Position": [-0.15592989761576295, -0.03439675245490703,
    0.09450430067242732]}, {"Name": "b", "Position": [-0.4385706600244631, -4.85722573273506e-17,
    6.938893903907228e-17]}]},
  "J1": {"ClassName": "Joint", "PrimitiveProps": [{"Name": "R1", "Type": "revolute", "Axis": [0.0, 0.0, 1.0]}],
    "CutJoint": true},
  "S1": {"ClassName": "JointSensor", "Angle": true},
  "J2": {"ClassName": "Joint", "PrimitiveProps": [{"Name": "R1", "Type": "revolute",
    "Axis": [0.540887122945246, -0.347299627697107, 0.766044443118978]}]},
  "S2": {"ClassName": "JointSensor", "Angle": true},
  "J3": {"ClassName": "Joint", "PrimitiveProps": [{"Name": "R1", "Type": "revolute",
    "Axis": [-0.21548249640583766, 0.5127212144522733, 0.8310741543287783]}]},
  "S3": {"ClassName": "JointSensor", "Angle": true},
  "J4": {"ClassName": "Joint", "PrimitiveProps": [{"Name": "R1", "Type": "revolute",
    "Axis": [8.326672684688674e-17, 0.9396926207859083, 0.34202014332566866]}]},
  "S4": {"ClassName": "JointSensor", "Angle": true},
  "Motor": {"ClassName": "JointActuator", "ActuationStyle": "motion", "Signal": ["6500.0*t", "6500.0", 0]}
 },
 "connections": [["World", "G1"], ["G1", "J1.B"], ["J1.F", "L1.a"], ["L1.b", "J2.B"], ["J2.F", "L2.a"],
    ["L2.b", "J3.B"], ["J3.F", "L3.a"], ["G2", "J4.B"], ["J4.F", "L3.b"], ["J1", "Motor"], ["J1", "S1"], ["J2",
    "S2"], ["J3", "S3"], ["J4", "S4"]]})";

// A row where the way from the last row failed used to be written with the cut driven hinge where the way had stopped,
// about a row's turn off its motion.
TEST(Kinematics, ABennettLinkageCutAtItsDrivenHingeFollowsItsMotion) {
  const Table table = simulate(*host::Model::fromText(kBennettCutAtItsDrivenHinge));
  ASSERT_EQ(table.size(), 6501U);
  for (std::size_t row = 0; row < table.size(); ++row) {
    const double motion = 6500 * table.at("time", row);
    ASSERT_NEAR(std::remainder(table.at("S1.Angle", row) - motion, 2 * std::numbers::pi), 0, 1e-9) << "row " << row;
  }
}

/// An RSSR loop: a crank of 0.1 m on z at the origin, drawn at 40 degrees, a rocker of 0.3 m on x at (0.6, 0, 0.3), and
/// a coupler of 0.73 m, spherical at the crank and universal at the rocker, cut at `cut`. "Swing" follows the
/// rocker's hinge.
struct Rssr {
  Vec crankPin{0.07648421872844885, 0.0644217687237691, 0};
  Vec hinge{0.6, 0, 0.3};
  Vec rockerPin{0.6, -0.29364724938623066, 0.36141085350246194};

  Diagram drawn(const std::string& cut) const {
    const auto middle = [](const Vec& a, const Vec& b) {
      return Vec{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
    };
    const auto cutIf = [&](const char* joint) {
      return std::string(R"("CutJoint": )") + (cut == joint ? "true" : "false");
    };
    Diagram d;
    d.body("Crank", 1, diagonal(0.01, 0.01, 0.01), middle({0, 0, 0}, crankPin))
        .body("Coupler", 1, diagonal(0.01, 0.01, 0.01), middle(crankPin, rockerPin))
        .body("Rocker", 1, diagonal(0.01, 0.01, 0.01), middle(hinge, rockerPin))
        .joint("J1", kGround, "Crank", {0, 0, 0}, {revolute("R1", kZ)}, cutIf("J1"))
        .joint("SA", "Crank", "Coupler", crankPin, {spherical()}, cutIf("SA"))
        .joint("UB", "Rocker", "Coupler", rockerPin,
               {revolute("R1", kX), revolute("R2", {0, 0.7103834832266774, 0.7038148241964878})}, cutIf("UB"))
        .joint("J4", kGround, "Rocker", hinge, {revolute("R1", kX)}, cutIf("J4"))
        .senseJoint("Swing", "J4", "R1", {"Angle"});
    return d;
  }

  static Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
  static double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

  /// The two angles of the rocker's hinge at which the coupler reaches the crank turned by `crank`.
  std::array<double, 2> rockerAngles(double crank) const {
    const Vec pin{std::cos(crank) * crankPin[0] - std::sin(crank) * crankPin[1],
                  std::sin(crank) * crankPin[0] + std::cos(crank) * crankPin[1], crankPin[2]};
    const Vec e = minus(hinge, pin), arm = minus(rockerPin, hinge);
    const Vec coupler = minus(rockerPin, crankPin);
    const double length = std::sqrt(dot(coupler, coupler));
    const double a = e[1] * arm[1] + e[2] * arm[2], b = e[2] * arm[1] - e[1] * arm[2];
    const double c = (length * length - dot(e, e) - dot(arm, arm)) / 2 - e[0] * arm[0];
    const double base = std::atan2(b, a), opening = std::acos(std::clamp(c / std::hypot(a, b), -1.0, 1.0));
    return {base + opening, base - opening};
  }
};

// The drawn branch of a spatial loop is the one that the crank reaches turning continuously: with the crank 0.5 rad a
// row, the rocker used to stand on the other branch in some ten rows of 27 under these cuts.
TEST(Kinematics, ASpatialLoopKeepsItsBranchInCoarseRows) {
  const Rssr rssr;
  for (const std::string cut : {"UB", "J4"}) {
    for (const double rate : {1.0, -1.0}) {
      SCOPED_TRACE("cut " + cut + ", crank at " + json(rate) + " rad/s");
      Diagram d = rssr.drawn(cut);
      d.environment(kKinematics + R"(, "ConstraintRelTolerance": 1e-10, "ConstraintAbsTolerance": 1e-10)")
          .solver(R"("stop": 13, "output_step": 0.5)")
          .actuate("Motor", "J1", "R1", "motion", {json(rate) + "*t", json(rate), "0"});
      const Table table = simulate(d);
      // The rocker's angle on the drawn branch, followed in fine steps of the crank.
      double crank = 0, rocker = 0;
      for (std::size_t row = 0; row < table.size(); ++row) {
        const double to = rate * table.at("time", row);
        for (int k = 1; k <= 500; ++k) {
          const std::array<double, 2> both = rssr.rockerAngles(crank + (to - crank) * k / 500);
          const auto apart = [&](double angle) {
            return std::abs(std::remainder(angle - rocker, 2 * std::numbers::pi));
          };
          rocker = apart(both[0]) < apart(both[1]) ? both[0] : both[1];
        }
        crank = to;
        EXPECT_NEAR(std::remainder(table.at("Swing.Angle", row) - rocker, 2 * std::numbers::pi), 0, 1e-9)
            << "row " << row;
      }
    }
  }
}

TEST(Kinematics, AccelerationsReturnToZeroWhenTheDriverStops) {
  Linkage d = fourBar();
  d.environment(kKinematics)
      .actuate("Motor", "A", "R1", "motion", {"min(t, 0.5)^2", "t < 0.5 ? 2*t : 0", "t < 0.5 ? 2 : 0"})
      .senseJoint("Rock", "D", "R1", {"ArcAcceleration"});
  EXPECT_NEAR(simulate(d).last("Rock.ArcAcceleration"), 0, 1e-12);
}

// The solver's step tolerance is relative to the angles, which grow with every turn.
TEST(Kinematics, TheLoopStillClosesAfterThousandsOfTurns) {
  Linkage d = fourBar();
  d.environment(kKinematics + R"(, "ConstraintRelTolerance": 1e-4, "ConstraintAbsTolerance": 1e-4)")
      .solver(R"("stop": 2000, "output_step": 1000, "max_step": 0.1)")
      .actuate("Motor", "A", "R1", "motion", {"5*t", "5", "0"});
  EXPECT_EQ(runFailure(d), "");
}

TEST(Kinematics, ALeadScrewTravelsItsPitchEveryTurn) {
  Diagram d;
  d.environment(kKinematics)
      .settings(R"("WarnOnRedundantConstraints": false)")
      .body("Spindle", 1, diagonal(1, 1, 1), {0, 0, 0})
      .body("Nut", 1, diagonal(1, 1, 1), {0, 0, 0})
      .joint("Bearing", kGround, "Spindle", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("Rail", kGround, "Nut", {0, 0, 0}, {prismatic("P1", kZ)})
      .joint("Thread", "Nut", "Spindle", {0, 0, 0}, {revolute("R1", kZ)},
             R"("ClassName": "ScrewJoint", "Pitch": 0.02, "CutJoint": true)")
      .actuate("Motor", "Bearing", "R1", "motion", {"20*t", "20", "0"})
      .senseJoint("Travel", "Rail", "P1", {"CoordPosition"});
  EXPECT_NEAR(simulate(d).last("Travel.CoordPosition"), -0.02 * 20 / (2 * std::numbers::pi), 1e-10);
}

// Forward dynamics finds the loads of the same driven motion by another road. Gravity also pulls across the plane, and
// actuators work on the cut joint and on a free coordinate.
TEST(Kinematics, LoadsAgreeWithForwardDynamics) {
  for (const std::string dimensions : {"2D Only", "3D Only"}) {
    SCOPED_TRACE(dimensions);
    Linkage d = fourBar();
    d.environment(R"("Gravity": [0, -9.81, 3], "Dimensionality": ")" + dimensions + '"')
        .actuate("Motor", "A", "R1", "motion", {"t^2", "2*t", "2"})
        .actuate("Spring", "C", "R1", "force", {"2 + t"})
        .actuate("Brake", "D", "R1", "force", {"-1.5"});
    for (const std::string pin : {"A", "B", "C", "D"}) {
      d.senseJoint("Load" + pin, pin, "R1", {"ArcAcceleration", "Torque", "ReactionMoment", "ReactionForce"});
    }
    const Table dynamics = simulate(d);
    EXPECT_LT(largestDifference(dynamics, simulate(d.environment(kKinematics))), 1e-7);
  }
}

TEST(Kinematics, ALoopDrivenBeyondItsReachFails) {
  Linkage d = fourBar();
  d.environment(kKinematics).actuate("Motor", "D", "R1", "motion", {"2*t", "2", "0"});
  EXPECT_THAT(runFailure(d), AllOf(HasSubstr("A constraint has been violated."), HasSubstr("m/C")));
}

TEST(Kinematics, RefusesMachinesThatItCannotDetermine) {
  Diagram driven = fourBar().actuate("Motor", "A", "R1", "motion", {"t", "1", "0"});
  Diagram sticking = driven;
  addStiction(sticking, "B", "R1", {"0", "0", "0", "1", "-1"});
  const std::pair<Diagram, const char*> cases[] = {
      {pendulum(), "must be performed on a closed loop mechanism"},
      {sticking, "has stiction actuator(s)"},
      {fourBar().edge("Roll", "ConstantVelocity", kGround, "Link0", {}, {}, R"("Coef_Omega_Follower": [0, 0, 1])"),
       "has nonholonomic (nonintegrable) constraints"},
      {fourBar(), "improperly constrained at global level"},
      {fourBar().start("Start", "A", "R1", 0, 1), "cannot have initial condition actuators"},
  };
  for (auto [d, message] : cases) EXPECT_THAT(runFailure(d.environment(kKinematics)), HasSubstr(message));
}

}  // namespace
}  // namespace test
