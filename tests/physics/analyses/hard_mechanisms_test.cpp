// Loops whose constraint Jacobian loses rank, now and then or always.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/physics/analyses/linkages.h"

namespace test {
namespace {

/// Four hinges put twenty rows on eighteen coordinates, and yet it moves, because all the axes meet in the origin.
Linkage sphericalFourBar() {
  const auto pin = [](const char* name, const Vec& point) { return Linkage::Pin{name, point, revolute("R1", point)}; };
  return {{pin("A", {0, 0, 1}), pin("B", {0.1, 0.3, 1}), pin("C", {0.8, 0.6, 1}), pin("D", {0.9, 0, 1})}, "C"};
}

/// Three upright cranks of 1 m stand on the ground line 1.5 m apart, with a coupler across each pair of tips. The
/// couplers translate, so their 2 kg ride on the tips: it swings like a pendulum of inertia 3 and moment 3.5 g.
Linkage doubleParallelogram() {
  Linkage linkage({{"A", {0, 0, 0}}, {"B", {0, 1, 0}}, {"C", {1.5, 1, 0}}, {"D", {1.5, 0, 0}}}, "C");
  linkage.body("Coupler", 1, diagonal(0.1875, 0.1875, 0.1875), {2.25, 1, 0})
      .body("Crank", 1, diagonal(1.0 / 12, 1.0 / 12, 1.0 / 12), {3, 0.5, 0})
      .joint("E", "Link2", "Coupler", {1.5, 1, 0}, {revolute("R1", kZ)})
      .joint("F", "Coupler", "Crank", {3, 1, 0}, {revolute("R1", kZ)}, R"("CutJoint": true)")
      .joint("G", "Crank", kGround, {3, 0, 0}, {revolute("R1", kZ)})
      .senseBody("OnCoupler", "Coupler", {2.25, 1, 0}, {"ArcVelocity"})
      .senseBody("OnCrank", "Crank", {3, 0.5, 0}, {"ArcVelocity"});
  return linkage;
}

class HardMechanism : public ::testing::TestWithParam<std::string> {
 protected:
  /// Runs for ten seconds, the first link starting at this rate.
  static Table run(Linkage& linkage, double startRate, bool robust = true) {
    linkage
        .environment(std::string(R"("UseRobustSingularityHandling": )") + (robust ? "true" : "false") +
                     R"(, "ConstraintSolverType": ")" + GetParam() + '"')
        .solver(R"("stop": 10, "output_step": 0.05, "rel_tol": 1e-8, "abs_tol": 1e-8)")
        .start("Start", "A", "R1", 0, startRate);
    return simulate(linkage);
  }
};

// Each time that it lies flat it could fold into a crossed linkage, whose coupler would turn.
TEST_P(HardMechanism, AParallelogramTurnsThroughItsFlatPositions) {
  Linkage linkage = parallelogram();
  const Table table = run(linkage, 8);
  EXPECT_LT(linkage.energyDrift(table), 1e-3);
  EXPECT_GT(std::ranges::min(table.column("At0.ArcVelocity[2]")), 0);
  // The coupler of a parallelogram never turns; one that folded into the crossed linkage would, at once.
  for (const double rate : table.column("At1.ArcVelocity[2]")) {
    ASSERT_NEAR(rate, 0, 1e-6);
  }
}

// Each time that the cranks lie along the ground line, the loops' Jacobian loses a rank; the third crank keeps either
// parallelogram from folding.
TEST_P(HardMechanism, AThirdCrankCarriesTwoParallelogramsThroughTheirFlatPositions) {
  constexpr double kInertia = 3;
  constexpr double kMoment = 3.5 * kGravity;
  for (const char* robust : {"true", "false"}) {
    for (const char* dimensions : {"2D Only", "3D Only"}) {
      SCOPED_TRACE(std::string(robust) + ", " + dimensions);
      Linkage linkage = doubleParallelogram();
      linkage.environment(R"("ConstraintSolverType": ")" + GetParam() + R"(", "UseRobustSingularityHandling": )" +
                          robust + R"(, "Dimensionality": ")" + dimensions + '"');
      linkage.solver(R"("stop": 10, "output_step": 0.05, "rel_tol": 1e-8, "abs_tol": 1e-8)")
          .start("Start", "A", "R1", 0, 3);
      const Table table = simulate(linkage);
      ASSERT_EQ(table.last("time"), 10);

      // The first crank's centre stands at half the cosine of its angle from upright.
      const auto energy = [&](std::size_t row) {
        return kInertia / 2 * std::pow(table.at("At0.ArcVelocity[2]", row), 2) +
               kMoment * 2 * table.at("At0.CoordPosition[1]", row);
      };
      for (std::size_t row = 0; row < table.size(); ++row) {
        ASSERT_NEAR(energy(row), energy(0), 1e-4) << table.at("time", row);
        const double rate = table.at("At0.ArcVelocity[2]", row);
        ASSERT_NEAR(table.at("At2.ArcVelocity[2]", row), rate, 1e-6) << table.at("time", row);
        ASSERT_NEAR(table.at("OnCrank.ArcVelocity[2]", row), rate, 1e-6) << table.at("time", row);
        ASSERT_NEAR(table.at("At1.ArcVelocity[2]", row), 0, 1e-6) << table.at("time", row);
        ASSERT_NEAR(table.at("OnCoupler.ArcVelocity[2]", row), 0, 1e-6) << table.at("time", row);
      }
    }
  }
}

TEST_P(HardMechanism, AnOverconstrainedSpatialLoopHoldsItsEnergy) {
  Linkage linkage = sphericalFourBar();
  EXPECT_LT(linkage.energyDrift(run(linkage, 12)), 1e-3);
}

TEST_P(HardMechanism, AFourBarStaysClosedTurnAfterTurn) {
  Linkage linkage = fourBar();
  linkage.senseBody("Coupler", "Link1", {0.9, 0.7, 0}, {"CoordPosition"})
      .senseBody("Rocker", "Link2", {0.9, 0.7, 0}, {"CoordPosition"});
  const Table table = run(linkage, 10);
  EXPECT_LT(linkage.energyDrift(table), 1e-3);
  for (const std::string entry : {".CoordPosition[0]", ".CoordPosition[1]"}) {
    EXPECT_NEAR(table.last("Coupler" + entry), table.last("Rocker" + entry), 1e-12);
  }
}

struct BennettCase {
  double alpha, beta;  ///< twists, in degrees
  double crank;        ///< hinge A's angle at the start
  double rate;         ///< hinge A's rate at the start, or that of its driver
};

std::ostream& operator<<(std::ostream& out, const BennettCase& c) {
  return out << c.alpha << "/" << c.beta << " degrees from " << c.crank << " rad at " << c.rate << " rad/s";
}

// Which of the cut's five rows are independent changes as these loops move, while the five keep a rank of two.
const BennettCase kBennettLinkages[] = {
    {50, 28, 1, 3},     // sides 1 and 0.61
    {45, 135, 1, 3},    // sides alike
    {30, 80, 2, 8},     // sides 1 and 1.97
    {60, 120, 0.5, -5}  // sides alike, turning back
};

/// How far apart the two sides of the cut of `bennett` or `bricard` come, at the two points of its axis.
double largestCutGap(const Table& table) {
  double gap = 0;
  for (std::size_t row = 0; row < table.size(); ++row) {
    for (const std::string point : {"Cut", "Axis"}) {
      const Vec one = table.vec(point + "1.CoordPosition", row), two = table.vec(point + "2.CoordPosition", row);
      for (int k = 0; k < 3; ++k) gap = std::max(gap, std::abs(one[k] - two[k]));
    }
  }
  return gap;
}

/// The hinge angles keep their closed-form relation, and the loop stays closed.
void expectBennettMotion(const BennettCase& c, const Table& table) {
  const double alpha = c.alpha * std::numbers::pi / 180, beta = c.beta * std::numbers::pi / 180;
  const double hingeB = bennettAngle(alpha, beta, c.crank);
  double relation = 0;
  for (std::size_t row = 0; row < table.size(); ++row) {
    const double a = (c.crank + table.at("HingeA.Angle", row)) / 2, b = (hingeB + table.at("HingeB.Angle", row)) / 2;
    relation = std::max(relation, std::abs(std::sin((beta - alpha) / 2) * std::sin(a) * std::sin(b) -
                                           std::sin((beta + alpha) / 2) * std::cos(a) * std::cos(b)));
  }
  EXPECT_LT(relation, 1e-8);
  EXPECT_LT(largestCutGap(table), 1e-9);
}

TEST_P(HardMechanism, ABennettLinkageMovesFreely) {
  for (const BennettCase& c : kBennettLinkages) {
    SCOPED_TRACE(c);
    Linkage linkage = bennett(c.alpha * std::numbers::pi / 180, c.beta * std::numbers::pi / 180, c.crank);
    const Table table = run(linkage, c.rate);
    EXPECT_EQ(table.last("time"), 10);
    EXPECT_LT(linkage.energyDrift(table), 1e-3);
    expectBennettMotion(c, table);
  }
}

TEST_P(HardMechanism, ABennettLinkageIsDrivenRoundTwice) {
  for (const BennettCase& c : kBennettLinkages) {
    SCOPED_TRACE(c);
    Linkage linkage = bennett(c.alpha * std::numbers::pi / 180, c.beta * std::numbers::pi / 180, c.crank);
    const double speed = std::abs(c.rate);
    linkage.environment(R"("AnalysisType": "Kinematics", "ConstraintSolverType": ")" + GetParam() + '"')
        .solver(R"("stop": )" + json(4 * std::numbers::pi / speed) + R"(, "output_step": )" + json(0.03 / speed))
        .actuate("Motor", "A", "R1", "motion", {json(c.rate) + "*t", json(c.rate), "0"});
    const Table table = simulate(linkage);
    EXPECT_NEAR(table.last("time"), 4 * std::numbers::pi / speed, 1e-12);
    expectBennettMotion(c, table);
  }
}

// Six hinges put five cut rows on five coordinates, of rank four, and which four are independent changes as it moves.
TEST_P(HardMechanism, ABricardLinkageMovesFreely) {
  const double crank = 1;
  Linkage linkage = bricard(crank);
  const Table table = run(linkage, 3);
  EXPECT_EQ(table.last("time"), 10);
  EXPECT_LT(linkage.energyDrift(table), 1e-3);
  EXPECT_LT(largestCutGap(table), 1e-9);
  double symmetry = 0, relation = 0;
  for (std::size_t row = 0; row < table.size(); ++row) {
    const auto angle = [&](const char* hinge) { return table.at(std::string("Hinge") + hinge + ".Angle", row); };
    for (const double twin :
         {angle("A") + angle("C"), angle("A") - angle("E"), angle("B") + angle("D"), angle("B") - angle("F")}) {
      symmetry = std::max(symmetry, std::abs(std::remainder(twin, 2 * std::numbers::pi)));
    }
    const double a = crank + angle("A"), b = -std::acos(-std::cos(crank) / (1 + std::cos(crank))) + angle("B");
    relation = std::max(relation, std::abs(std::cos(b) * (1 + std::cos(a)) + std::cos(a)));
  }
  EXPECT_LT(symmetry, 1e-9);
  EXPECT_LT(relation, 1e-9);
  // It swings through most of its range.
  EXPECT_LT(std::ranges::min(table.column("HingeA.Angle")), -2.5);
}

struct CrankCase {
  int cranks;
  double length, spacing;
  bool twoCouplers;          ///< one coupler over cranks 0 and 1 and another over 1 and 2, or one over all tips
  double angle, rate;        ///< of the cranks at the start, from upright
  double tolerance;          ///< of the integrator and of the constraint solver
  bool assemblyToo = false;  ///< the assembly tolerances are `tolerance` as well
};

std::ostream& operator<<(std::ostream& out, const CrankCase& c) {
  return out << c.cranks << " cranks of " << c.length << " m, " << c.spacing << " m apart"
             << (c.twoCouplers ? ", two couplers" : "") << ", from " << c.angle << " rad at " << c.rate
             << " rad/s, tolerance " << c.tolerance << (c.assemblyToo ? " in assembly too" : "");
}

/// Equal cranks of 1 kg stand on the ground line, the sensor "Turn<i>" on each hinge, and couplers of 1 kg join their
/// tips. A coupler can only translate, so the cranks turn alike, as one pendulum.
Diagram parallelCranks(const CrankCase& c) {
  Diagram diagram;
  const double inertia = c.length * c.length / 12;
  const Vec reach{-c.length * std::sin(c.angle), c.length * std::cos(c.angle), 0};
  const auto tip = [&](int i) { return Vec{i * c.spacing + reach[0], reach[1], 0}; };
  for (int i = 0; i < c.cranks; ++i) {
    const std::string crank = "Crank" + std::to_string(i), hinge = "Hinge" + std::to_string(i);
    diagram.body(crank, 1, diagonal(inertia, inertia, inertia), {i * c.spacing + reach[0] / 2, reach[1] / 2, 0})
        .joint(hinge, kGround, crank, {i * c.spacing, 0, 0}, {revolute("R1", kZ)})
        .senseJoint("Turn" + std::to_string(i), hinge, "R1", {"Angle", "ArcVelocity"});
  }
  const std::vector<std::pair<int, int>> couplers = c.twoCouplers ? std::vector<std::pair<int, int>>{{0, 1}, {1, 2}}
                                                                  : std::vector<std::pair<int, int>>{{0, c.cranks - 1}};
  for (std::size_t k = 0; k < couplers.size(); ++k) {
    const auto [first, last] = couplers[k];
    const std::string coupler = "Coupler" + std::to_string(k);
    const double span = (last - first) * c.spacing, couplerInertia = span * span / 12;
    Vec centre = tip(first);
    centre[0] += span / 2;
    diagram.body(coupler, 1, diagonal(couplerInertia, couplerInertia, couplerInertia), centre);
    for (int i = first; i <= last; ++i) {
      diagram.joint("Pin" + std::to_string(k) + std::to_string(i), "Crank" + std::to_string(i), coupler, tip(i),
                    {revolute("R1", kZ)}, i == first ? "" : R"("CutJoint": true)");
    }
  }
  return diagram;
}

// At each dead centre, with the cranks along the ground line, the rows of the cut pins along the cranks vanish.
TEST_P(HardMechanism, ParallelCranksPassEveryDeadCentre) {
  const CrankCase cases[] = {
      {3, 1, 1, false, 0, -1, 1e-10},
      {4, 0.5, 0.3, false, 0, -8, 1e-8},
      {5, 1, 2, false, 0.7, 6, 1e-10},
      {3, 1, 1.5, true, 0, -1, 1e-10},
      // The rows kept upright lose two ranks at the dead centre, the loop only one: they must be chosen again.
      {3, 1, 1, false, 0.7, -1, 1e-6},
      {5, 1, 2, false, 0.7, 6, 1e-10, true},
  };
  for (const CrankCase& c : cases) {
    for (const char* dimensions : {"2D Only", "3D Only"}) {
      SCOPED_TRACE(::testing::PrintToString(c) + ", " + dimensions);
      Diagram diagram = parallelCranks(c);
      const std::string tolerance = json(c.tolerance);
      const std::string assembly = c.assemblyToo ? R"(, "LinearAssemblyTolerance": )" + tolerance +
                                                       R"(, "AngularAssemblyTolerance": )" + tolerance
                                                 : "";
      diagram
          .environment(R"("UseRobustSingularityHandling": true, "ConstraintSolverType": ")" + GetParam() +
                       R"(", "Dimensionality": ")" + dimensions + R"(", "ConstraintRelTolerance": )" + tolerance +
                       R"(, "ConstraintAbsTolerance": )" + tolerance + assembly)
          .solver(R"("stop": 10, "output_step": 0.005, "rel_tol": )" + tolerance + R"(, "abs_tol": )" + tolerance)
          .start("Start", "Hinge0", "R1", 0, c.rate);
      const Table table = simulate(diagram);
      ASSERT_EQ(table.last("time"), 10);

      const double couplers = c.twoCouplers ? 2 : 1;
      const auto energy = [&](std::size_t row) {
        const double rate = table.at("Turn0.ArcVelocity", row), angle = c.angle + table.at("Turn0.Angle", row);
        return (c.cranks / 3.0 + couplers) * c.length * c.length * rate * rate / 2 +
               (c.cranks / 2.0 + couplers) * c.length * kGravity * std::cos(angle);
      };
      // At an angle δ from a dead centre the loop fixes how far apart the cranks stand only to about ε/δ, and so
      // their rates only to about ε·rate/δ²: at 4 rad/s that allows more than 1e-6 rad/s within some 6e-5 rad.
      double drift = 0, spread = 0;
      for (std::size_t row = 0; row < table.size(); ++row) {
        drift = std::max(drift, std::abs(energy(row) - energy(0)));
        const double rate = table.at("Turn0.ArcVelocity", row);
        const double offDeadCentre =
            std::abs(std::remainder(c.angle + table.at("Turn0.Angle", row) - std::numbers::pi / 2, std::numbers::pi));
        const double allowed =
            std::max(1e-6, 4 * std::numeric_limits<double>::epsilon() * std::abs(rate) / std::pow(offDeadCentre, 2));
        for (int i = 1; i < c.cranks; ++i) {
          spread =
              std::max(spread, std::abs(table.at("Turn" + std::to_string(i) + ".ArcVelocity", row) - rate) / allowed);
        }
      }
      EXPECT_LT(drift, 1e-3);
      EXPECT_LT(spread, 1) << "of the spread allowed";
    }
  }
}

/// The environment of a run under `solver` whose constraint tolerances are 1e-10 and 1e-10 of `length`, assembled to
/// 1e-6 of it.
std::string tightLoops(const char* solver, bool robust, double length) {
  return std::string(R"("UseRobustSingularityHandling": )") + (robust ? "true" : "false") +
         R"(, "ConstraintSolverType": ")" + solver +
         R"(", "ConstraintRelTolerance": 1e-10, "ConstraintAbsTolerance": )" + json(1e-10 * length) +
         R"(, "LinearAssemblyTolerance": )" + json(1e-6 * length);
}

/// How far the energy of a run spreads, over its largest kinetic energy: `energies(row)` gives the kinetic and the
/// potential energy at a row.
template <class Energies>
double energySpread(const Table& table, Energies energies) {
  double largestKinetic = 0, lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
  for (std::size_t row = 0; row < table.size(); ++row) {
    const auto [kinetic, potential] = energies(row);
    largestKinetic = std::max(largestKinetic, kinetic);
    lowest = std::min(lowest, kinetic + potential);
    highest = std::max(highest, kinetic + potential);
  }
  return (highest - lowest) / largestKinetic;
}

struct ShortCrankCase {
  int cranks;
  double length;    ///< of each crank; they stand 0.8 m apart
  const char* cut;  ///< the cut joint, or none for the program's choice
  bool robust = false;
};

std::ostream& operator<<(std::ostream& out, const ShortCrankCase& c) {
  return out << c.cranks << " cranks of " << c.length << " m cut at " << (*c.cut != 0 ? c.cut : "the program's choice")
             << (c.robust ? " with robust singularity handling" : "");
}

// Cranks of 0.2 kg a few millimetres long carry a bar of 1 kg 0.8 m or more long; upright at 15 rad/s, they fall
// through the lower dead centres fast and pass the upper ones slowly. Beside a dead centre the row along the cranks
// fades beside the bar's; the loads on it must not work on the velocities' error there, nor the corrections of the
// velocities take the kinetic energy with that error.
TEST(ShortCranks, FarApartKeepTheirEnergyThroughTheirDeadCentres) {
  const ShortCrankCase cases[] = {
      {3, 2e-3, ""},     {3, 2e-3, "Pin0"}, {3, 2e-3, "Pin1"},       {5, 8e-3, ""},
      {4, 2e-3, "Pin3"}, {3, 8e-4, "Pin2"}, {4, 8e-4, "Pin0", true},
  };
  constexpr double kSpacing = 0.8, kCrankMass = 0.2, kBarMass = 1;
  for (const ShortCrankCase& c : cases) {
    for (const char* solver : {"Stabilizing", "Tolerancing", "Machine precision"}) {
      SCOPED_TRACE(::testing::PrintToString(c) + " under " + solver);
      Diagram d;
      const double r = c.length, span = (c.cranks - 1) * kSpacing;
      const double crankInertia = kCrankMass * r * r / 12, barInertia = kBarMass * span * span / 12;
      d.body("Bar", kBarMass, diagonal(barInertia, barInertia, barInertia), {span / 2, r, 0})
          .senseBody("BarAt", "Bar", {span / 2, r, 0}, {"CoordPosition", "Velocity"});
      for (int i = 0; i < c.cranks; ++i) {
        const std::string n = std::to_string(i);
        const auto cut = [&](const std::string& joint) {
          return std::string(R"("CutJoint": )") + (joint == c.cut ? "true" : "false");
        };
        d.body("Crank" + n, kCrankMass, diagonal(crankInertia, crankInertia, crankInertia), {i * kSpacing, r / 2, 0})
            .joint("Hinge" + n, kGround, "Crank" + n, {i * kSpacing, 0, 0}, {revolute("R1", kZ)},
                   *c.cut != 0 ? cut("Hinge" + n) : "")
            .joint("Pin" + n, "Crank" + n, "Bar", {i * kSpacing, r, 0}, {revolute("R1", kZ)},
                   *c.cut != 0 ? cut("Pin" + n) : "")
            .senseJoint("Turn" + n, "Hinge" + n, "R1", {"Angle", "ArcVelocity"});
      }
      d.environment(tightLoops(solver, c.robust, r))
          .solver(R"("stop": 2, "output_step": 0.001, "rel_tol": 1e-10, "abs_tol": 1e-10)")
          .start("Start", "Hinge0", "R1", 0, 15);
      const Table table = simulate(d);
      ASSERT_EQ(table.last("time"), 2);

      EXPECT_LT(energySpread(table,
                             [&](std::size_t row) {
                               const Vec v = table.vec("BarAt.Velocity", row);
                               double kinetic = kBarMass * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / 2;
                               double potential = kBarMass * kGravity * table.vec("BarAt.CoordPosition", row)[1];
                               for (int i = 0; i < c.cranks; ++i) {
                                 const std::string turn = "Turn" + std::to_string(i);
                                 kinetic +=
                                     kCrankMass * r * r / 3 * std::pow(table.at(turn + ".ArcVelocity", row), 2) / 2;
                                 potential += kCrankMass * kGravity * r / 2 * std::cos(table.at(turn + ".Angle", row));
                               }
                               return std::pair{kinetic, potential};
                             }),
                1e-5);
    }
  }
}

struct NearlySingularChain {
  int stages;
  double coupler;  ///< 1 m for nearly parallelograms, 0.9 m for four-bars near a change point
  double delta;    ///< how much longer each rocker is than it would be at the change point
  double size = 1, gravity = 0;
  const char* dimensions = "2D Only";
  bool robust = false;
  bool stops = false;  ///< so near its flat poses that the run must stop rather than lose energy there
};

std::ostream& operator<<(std::ostream& out, const NearlySingularChain& c) {
  return out << c.stages << " stages, coupler " << c.coupler << " m, rocker " << c.delta << " m longer, at " << c.size
             << " times the size, gravity " << c.gravity << ", " << c.dimensions << (c.robust ? ", robust" : "")
             << (c.stops ? ", stopping" : "");
}

// A row of four-bars on hinges 1 m apart, each rocker the crank of the next: cranks 0.5 m, rockers longer by δ than
// the change point asks, rods of 1 kg. Twice a turn every stage passes beside its flat pose, where the smallest
// singular value of its loop is about √δ; the loads that turn the stages through it are large and must be applied,
// whatever part of the rows J Jᵀ still sees. Nearer still, the loads can no longer be told from rounding; the run
// must then stop, and not go on having let the velocity corrections take the energy.
TEST(NearlySingularChains, KeepTheirEnergyThroughTheirFlatPoses) {
  const NearlySingularChain cases[] = {
      {3, 1, 1e-9},
      {15, 1, 1e-6},
      {8, 0.9, 1e-8},
      {3, 1, 1e-9, 1e-3, 9.81, "3D Only", true},
      {5, 1, 1e-8, 1e3, 9.81},
      {10, 1, 1e-8},
      {5, 1, 1e-9, 1e3, 9.81, "3D Only", true},
      {12, 0.9, 1e-8},
      {2, 1, 1e-11, 1, 0, "2D Only", false, true},
      {15, 1, 1e-8, 1, 0, "2D Only", false, true},
      {4, 1, 1e-10, 1e3, 0, "2D Only", false, true},
  };
  constexpr double kSpan = 1, kCrank = 0.5;
  for (const NearlySingularChain& c : cases) {
    for (const char* solver : {"Stabilizing", "Tolerancing", "Machine precision"}) {
      SCOPED_TRACE(::testing::PrintToString(c) + " under " + solver);
      const double s = c.size, rocker = kSpan + kCrank - c.coupler + c.delta;
      // Each stage drawn with its crank upright on the first, its coupler above the line of the hinges.
      std::vector<double> angles{std::numbers::pi / 2};
      for (int k = 0; k < c.stages; ++k) {
        const double px = k * kSpan + kCrank * std::cos(angles[k]), py = kCrank * std::sin(angles[k]);
        const double dx = (k + 1) * kSpan - px, dy = -py, d = std::hypot(dx, dy);
        const double along = (d * d + c.coupler * c.coupler - rocker * rocker) / (2 * d);
        const double across = std::sqrt(c.coupler * c.coupler - along * along);
        const double qx = px + (along * dx + across * dy) / d, qy = py + (along * dy - across * dx) / d;
        const double qx2 = px + (along * dx - across * dy) / d, qy2 = py + (along * dy + across * dx) / d;
        angles.push_back(qy2 > qy ? std::atan2(qy2, qx2 - (k + 1) * kSpan) : std::atan2(qy, qx - (k + 1) * kSpan));
      }
      const auto at = [&](int k, double length) {
        return Vec{s * (k * kSpan + length * std::cos(angles[k])), s * length * std::sin(angles[k]), 0};
      };
      const auto middle = [](const Vec& a, const Vec& b) { return Vec{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 0}; };
      Diagram d;
      std::vector<std::pair<std::string, double>> bodies;  // each with its inertia
      for (int k = 0; k <= c.stages; ++k) {
        const std::string n = std::to_string(k);
        const double length = k == 0 ? kCrank : rocker, inertia = s * s * length * length / 12;
        d.body("Link" + n, 1, diagonal(inertia, inertia, inertia), at(k, length / 2))
            .joint("Hinge" + n, kGround, "Link" + n, at(k, 0), {revolute("R1", kZ)})
            .senseBody("OnLink" + n, "Link" + n, at(k, length / 2), {"CoordPosition", "Velocity", "ArcVelocity"});
        bodies.emplace_back("OnLink" + n, inertia);
      }
      for (int k = 0; k < c.stages; ++k) {
        const std::string n = std::to_string(k), next = std::to_string(k + 1);
        const Vec crankPin = at(k, kCrank), rockerPin = at(k + 1, rocker);
        const double inertia = s * s * c.coupler * c.coupler / 12;
        d.body("Coupler" + n, 1, diagonal(inertia, inertia, inertia), middle(crankPin, rockerPin))
            .joint("CrankPin" + n, "Link" + n, "Coupler" + n, crankPin, {revolute("R1", kZ)})
            .joint("RockerPin" + n, "Coupler" + n, "Link" + next, rockerPin, {revolute("R1", kZ)})
            .senseBody("OnCoupler" + n, "Coupler" + n, middle(crankPin, rockerPin),
                       {"CoordPosition", "Velocity", "ArcVelocity"});
        bodies.emplace_back("OnCoupler" + n, inertia);
      }
      d.environment(tightLoops(solver, c.robust, s) + R"(, "Gravity": [0, )" + json(-c.gravity * s) +
                    R"(, 0], "Dimensionality": ")" + c.dimensions + '"')
          .solver(R"("stop": 1.5, "output_step": 0.001, "rel_tol": 1e-10, "abs_tol": 1e-10)")
          .start("Start", "Hinge0", "R1", 0, 4);
      if (c.stops) {
        EXPECT_THAT(runFailure(d), ::testing::HasSubstr("acceleration constraints are inconsistent"));
        continue;
      }
      const Table table = simulate(d);
      ASSERT_EQ(table.last("time"), 1.5);

      EXPECT_LT(energySpread(table,
                             [&](std::size_t row) {
                               double kinetic = 0, potential = 0;
                               for (const auto& [sensor, inertia] : bodies) {
                                 const Vec v = table.vec(sensor + ".Velocity", row);
                                 const double turn = table.at(sensor + ".ArcVelocity[2]", row);
                                 kinetic += (v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + inertia * turn * turn) / 2;
                                 potential += c.gravity * s * table.vec(sensor + ".CoordPosition", row)[1];
                               }
                               return std::pair{kinetic, potential};
                             }),
                1e-6);
    }
  }
}

/// A crank-rocker of uniform rods of `mass` each between the ground blocks "GroundA" and "GroundD", pins "<name>A" to
/// "<name>D" with the sensors "<name>AngleA" to "<name>AngleD", cut at C, where the sensors "<name>Cut1" and
/// "<name>Cut2" follow its two sides.
void addFourBar(Diagram& diagram, const std::string& name, double mass) {
  const Vec pins[] = {{0, 0, 0}, {0, 0.4, 0}, {1, 0.8, 0}, {1, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    const Vec& from = pins[i];
    const Vec& to = pins[i + 1];
    const double inertia = mass * (std::pow(to[0] - from[0], 2) + std::pow(to[1] - from[1], 2)) / 12;
    diagram.body(name + "Link" + std::to_string(i), mass, diagonal(inertia, inertia, inertia),
                 {(from[0] + to[0]) / 2, (from[1] + to[1]) / 2, 0});
  }
  const auto side = [&](int i, const Vec& point) {
    if (i == 0) return std::string("GroundA");
    if (i == 4) return std::string("GroundD");
    return diagram.port(name + "Link" + std::to_string(i - 1), point);
  };
  for (int i = 0; i < 4; ++i) {
    const std::string pin = name + static_cast<char>('A' + i);
    diagram.block(pin, "Joint", primitives({revolute("R1", kZ)}))
        .set(pin, i == 2 ? R"("CutJoint": true)" : "")
        .connect(side(i, pins[i]), pin + ".B")
        .connect(pin + ".F", side(i + 1, pins[i]))
        .senseJoint(name + "Angle" + static_cast<char>('A' + i), pin, "R1", {"Angle"});
  }
  diagram.senseBody(name + "Cut1", name + "Link1", pins[2], {"CoordPosition"})
      .senseBody(name + "Cut2", name + "Link2", pins[2], {"CoordPosition"});
}

/// The four-bar of `addFourBar`, of 1 kg rods, with a speck of 1e-9 kg and 1e-12 kg·m² hinged to the rocker at C and
/// welded to the coupler `offset` above C: cut at the weld, or at that hinge.
void addFourBarWithSpeck(Diagram& diagram, const std::string& name, bool cutAtWeld, double offset) {
  addFourBar(diagram, name, 1);
  const Vec pin{1, 0.8, 0};
  const char* cut = R"("CutJoint": true)";
  diagram.remove(name + "C")
      .remove(name + "AngleC")
      .body(name + "Speck", 1e-9, diagonal(1e-12, 1e-12, 1e-12), {1, 0.75, 0})
      .joint(name + "C", name + "Speck", name + "Link2", pin, {revolute("R1", kZ)}, cutAtWeld ? "" : cut)
      .joint(name + "W", name + "Link1", name + "Speck", {1, 0.8 + offset, 0}, {weld()}, cutAtWeld ? cut : "")
      .senseJoint(name + "AngleC", name + "C", "R1", {"Angle"});
}

// One machine holds two four-bars on the same grounds that must move alike: one of 1e6 kg and its twin of 1e-6 kg,
// or one that carries a very light body and its twin cut elsewhere. Each row is judged on its own scale, not on that
// of a heavier or lighter loop, nor on that of a light body's rows beside it.
TEST_P(HardMechanism, FourBarsThatDifferInScaleMoveAlike) {
  struct Twins {
    std::string first, second;
    void (*add)(Diagram&, const std::string&, bool);
    double apartByCoordinates;  ///< where the velocities are projected in the joints' coordinates
  };
  const Twins cases[] = {
      {"Heavy", "Light",
       [](Diagram& d, const std::string& name, bool first) { addFourBar(d, name, first ? 1e6 : 1e-6); }, 1e-6},
      {"Welded", "Pinned",
       [](Diagram& d, const std::string& name, bool first) { addFourBarWithSpeck(d, name, first, 0); }, 1e-6},
      // Away from the hinge, the weld's rows along the coupler reach the speck's turn through their lever arm. A
      // projection in the joints' coordinates hands the links as large a share of each correction as the speck's
      // hinge, which the masses' metric would have take nearly all of it.
      {"WeldedAbove", "PinnedBelow",
       [](Diagram& d, const std::string& name, bool first) { addFourBarWithSpeck(d, name, first, 0.05); }, 1e-4},
  };
  for (const Twins& twins : cases) {
    for (const char* dimensions : {"2D Only", "3D Only"}) {
      SCOPED_TRACE(twins.first + ", " + dimensions);
      Diagram diagram;
      diagram.block("GroundA", "Ground", R"("CoordPosition": [0, 0, 0])")
          .block("GroundD", "Ground", R"("CoordPosition": [1, 0, 0])")
          .connect("Machine", "GroundA");
      twins.add(diagram, twins.first, true);
      twins.add(diagram, twins.second, false);
      diagram
          .environment(R"("UseRobustSingularityHandling": true, "ConstraintSolverType": ")" + GetParam() +
                       R"(", "Dimensionality": ")" + dimensions + '"')
          .solver(R"("stop": 10, "output_step": 0.01, "rel_tol": 1e-9, "abs_tol": 1e-9)")
          .start(twins.first + "Start", twins.first + "A", "R1", 0, 3)
          .start(twins.second + "Start", twins.second + "A", "R1", 0, 3);
      const Table table = simulate(diagram);
      ASSERT_EQ(table.last("time"), 10);
      double apart = 0, gap = 0;
      for (std::size_t row = 0; row < table.size(); ++row) {
        for (const char* pin : {"A", "B", "C", "D"}) {
          apart = std::max(apart, std::abs(table.at(twins.first + "Angle" + pin + ".Angle", row) -
                                           table.at(twins.second + "Angle" + pin + ".Angle", row)));
        }
        for (const std::string& name : {twins.first, twins.second}) {
          const Vec one = table.vec(name + "Cut1.CoordPosition", row),
                    two = table.vec(name + "Cut2.CoordPosition", row);
          for (int k = 0; k < 3; ++k) gap = std::max(gap, std::abs(one[k] - two[k]));
        }
      }
      EXPECT_LT(apart, GetParam() == "Stabilizing" ? 1e-6 : twins.apartByCoordinates);
      EXPECT_LT(gap, 1e-9);
    }
  }
}

struct ChangePointCase {
  double ground, crank, coupler, rocker;  ///< crank + coupler = ground + rocker
  double rate;                            ///< of the crank at the start, from 2.5 rad
  bool elbowUp;
  const char* dimensions;
};

std::ostream& operator<<(std::ostream& out, const ChangePointCase& c) {
  return out << c.ground << "/" << c.crank << "/" << c.coupler << "/" << c.rocker << " at " << c.rate << " rad/s, "
             << (c.elbowUp ? "up" : "down") << ", " << c.dimensions;
}

/// The crank, cut at "C", starts at 2.5 rad. With the crank along the ground line all four links lie on it, and the
/// loop could go on in either of its two mirror-image assemblies.
Linkage changePointFourBar(const ChangePointCase& c) {
  const Vec pin{c.crank * std::cos(2.5), c.crank * std::sin(2.5), 0};
  const double dx = c.ground - pin[0], dy = -pin[1], span = std::hypot(dx, dy);
  const double along = (c.coupler * c.coupler - c.rocker * c.rocker + span * span) / (2 * span);
  const double across = (c.elbowUp ? 1 : -1) * std::sqrt(c.coupler * c.coupler - along * along);
  const Vec joint{pin[0] + (along * dx - across * dy) / span, pin[1] + (along * dy + across * dx) / span, 0};
  return {{{"A", {0, 0, 0}}, {"B", pin}, {"C", joint}, {"D", {c.ground, 0, 0}}}, "C"};
}

const ChangePointCase kChangePointFourBars[] = {
    {0.8, 0.5, 1.2, 0.9, 9, true, "2D Only"},
    {0.8, 0.5, 1.2, 0.9, 9, false, "3D Only"},
    {1.0, 0.4, 1.1, 0.5, 12, true, "3D Only"},
    {0.7, 0.3, 1.2, 0.8, 12, true, "2D Only"},
};

// Each turn the links lie along the ground line, where the rows of the cut lose a rank for an instant.
TEST_P(HardMechanism, AChangePointFourBarTurnsThroughItsFoldedPose) {
  for (const ChangePointCase& c : kChangePointFourBars) {
    for (const bool robust : {true, false}) {
      SCOPED_TRACE(::testing::PrintToString(c) + (robust ? ", robust" : ""));
      Linkage linkage = changePointFourBar(c);
      linkage.environment(std::string(R"("Dimensionality": ")") + c.dimensions + '"');
      const Table table = run(linkage, c.rate, robust);
      ASSERT_EQ(table.last("time"), 10);
      int folds = 0;
      for (std::size_t row = 1; row < table.size(); ++row) {
        const Vec before = table.vec("At0.CoordPosition", row - 1), after = table.vec("At0.CoordPosition", row);
        folds += after[0] > 0 && (before[1] < 0) != (after[1] < 0);
      }
      EXPECT_GE(folds, 5);
      EXPECT_LT(linkage.energyDrift(table), 1e-4 * linkage.energy(table, 0));
    }
  }
}

// Near the fold the rows of the cut nearly lose a rank, and a small error along the fading one asks a large change of
// the velocities. Made in the masses' metric it leaves the energy alone; made in the joints' coordinates it would
// change it at every step there, the more the finer the steps.
TEST_P(HardMechanism, AChangePointFourBarKeepsItsEnergyAsTheStepsShrink) {
  const ChangePointCase shapes[] = {
      {1.05, 1.0, 0.45, 1.6, 13, true, "2D Only"},
      {0.5, 1.0, 0.5, 1.0, 13, true, "3D Only"},  // a parallelogram
      {0.6, 0.6, 1.2, 1.2, 13, true, "2D Only"},  // a kite
  };
  const char* integrators[] = {R"("stop": 5, "rel_tol": 1e-10, "abs_tol": 1e-10)",
                               R"("stop": 1, "method": "rk4", "step": 1e-5)"};
  for (const ChangePointCase& c : shapes) {
    for (const char* integrator : integrators) {
      SCOPED_TRACE(::testing::PrintToString(c) + ", " + integrator);
      Linkage linkage = changePointFourBar(c);
      linkage
          .environment(std::string(R"("Dimensionality": ")") + c.dimensions + R"(", "ConstraintSolverType": ")" +
                       GetParam() + '"')
          .solver(std::string(R"("output_step": 0.05, )") + integrator)
          .start("Start", "A", "R1", 0, c.rate);
      const Table table = simulate(linkage);
      EXPECT_LT(linkage.energyDrift(table), 1e-6 * linkage.energy(table, 0));
    }
  }
}

/// How a copy of a machine is made: every length times `length`, every mass and inertia times `mass`.
struct Copy {
  double length = 1, mass = 1;
};

Vec scaled(const Vec& point, double factor) { return {point[0] * factor, point[1] * factor, point[2] * factor}; }

/// A rod of `mass` from one point to another, with the inertia m L²/12 about every axis.
void addRod(Diagram& diagram, const std::string& name, double mass, const Vec& from, const Vec& to, const Copy& copy) {
  const double length2 = std::pow(to[0] - from[0], 2) + std::pow(to[1] - from[1], 2) + std::pow(to[2] - from[2], 2);
  const double inertia = copy.mass * mass * length2 * copy.length * copy.length / 12;
  diagram.body(name, copy.mass * mass, diagonal(inertia, inertia, inertia),
               scaled({(from[0] + to[0]) / 2, (from[1] + to[1]) / 2, (from[2] + to[2]) / 2}, copy.length));
}

/// A general spatial loop of seven hinges on random axes and six rods of 0.5 to 0.7 m between two grounds, cut at the
/// fourth hinge, the rods alternately `odd` and `even` kg.
Diagram sevenHinges(const Copy& copy, double odd, double even) {
  const Vec pins[] = {{0, 0, 0},
                      {-0.344, -0.098, -0.415},
                      {-0.553, 0.369, -0.376},
                      {-0.506, 0.846, -0.648},
                      {-0.193, 0.521, -1.036},
                      {0.230, 0.060, -1.078},
                      {-0.152, 0.078, -1.420}};
  const Vec axes[] = {{-0.100, 0.301, 0.948},  {-0.381, -0.180, -0.907}, {-0.189, -0.825, -0.533},
                      {0.426, -0.851, 0.309},  {0.508, -0.484, 0.712},   {0.442, 0.876, -0.193},
                      {-0.456, -0.465, -0.759}};
  Diagram diagram;
  for (int i = 0; i < 6; ++i)
    addRod(diagram, "Rod" + std::to_string(i), i % 2 == 0 ? odd : even, pins[i], pins[i + 1], copy);
  for (int i = 0; i < 7; ++i) {
    const std::string hinge = "Hinge" + std::to_string(i);
    diagram
        .joint(hinge, i == 0 ? kGround : "Rod" + std::to_string(i - 1), i == 6 ? kGround : "Rod" + std::to_string(i),
               scaled(pins[i], copy.length), {revolute("R1", axes[i])}, i == 3 ? R"("CutJoint": true)" : "")
        .senseJoint("Turn" + std::to_string(i), hinge, "R1", {"Angle"});
  }
  return diagram.start("Start", "Hinge0", "R1", 0, 1);
}

/// A spatial four-bar of a hinge, a ball joint, a universal joint (cut) and a hinge.
Diagram spatialFourBar(const Copy& copy) {
  const Vec a{0, 0, 0}, b{0.25, 0.1, 0.05}, c{0.9, 0.5, 0.3}, d{1, 0, 0.2};
  Diagram diagram;
  addRod(diagram, "Crank", 1, a, b, copy);
  addRod(diagram, "Coupler", 2, b, c, copy);
  addRod(diagram, "Rocker", 1.5, c, d, copy);
  return diagram.joint("A", kGround, "Crank", scaled(a, copy.length), {revolute("R1", kZ)})
      .joint("B", "Crank", "Coupler", scaled(b, copy.length), {spherical()})
      .joint("C", "Coupler", "Rocker", scaled(c, copy.length),
             {revolute("R1", {0.7, -0.7, 0.14}), revolute("R2", {0.28, 0.38, 0.94})}, R"("CutJoint": true)")
      .joint("D", "Rocker", kGround, scaled(d, copy.length), {revolute("R1", {0.2, 0.3, 1})})
      .senseJoint("TurnA", "A", "R1", {"Angle"})
      .senseJoint("TurnC1", "C", "R1", {"Angle"})
      .senseJoint("TurnC2", "C", "R2", {"Angle"})
      .senseJoint("TurnD", "D", "R1", {"Angle"})
      .start("Start", "A", "R1", 0, 2);
}

/// A triangle of rods hinged to the ground at a corner, pinned at the other two and welded at that corner (cut), so
/// that one row of the weld repeats the others. It swings under gravity.
Diagram weldedTriangle(const Copy& copy) {
  const Vec p0{0, 0, 0}, p1{0.6, 0.1, 0}, p2{0.25, 0.55, 0};
  Diagram diagram;
  addRod(diagram, "Rod0", 1, p0, p1, copy);
  addRod(diagram, "Rod1", 1.2, p1, p2, copy);
  addRod(diagram, "Rod2", 0.8, p2, p0, copy);
  return diagram.joint("Hinge", kGround, "Rod0", p0, {revolute("R1", kZ)})
      .joint("Pin1", "Rod0", "Rod1", scaled(p1, copy.length), {revolute("R1", kZ)})
      .joint("Pin2", "Rod1", "Rod2", scaled(p2, copy.length), {revolute("R1", kZ)})
      .joint("Weld", "Rod2", "Rod0", p0, {weld()}, R"("CutJoint": true)")
      .senseJoint("TurnH", "Hinge", "R1", {"Angle"})
      .senseJoint("Turn1", "Pin1", "R1", {"Angle"})
      .senseJoint("Turn2", "Pin2", "R1", {"Angle"})
      .start("Start", "Hinge", "R1", 0, 1)
      .environment(R"("Gravity": [0, )" + json(-kGravity * copy.length) + ", 0]");
}

/// A spatial loop of a ball joint, a universal joint, a massless connector of `kind` (cut), a hinge and a ball joint;
/// an `RR` connector with `parallel` axes writes other rows than one on skew axes.
Diagram connectedLoop(const Copy& copy, const std::string& kind, bool parallel = false) {
  const Vec p0{0, 0, 0}, p1{0.34, 0.21, 0.16}, p2{0.72, 0.21, 0.13}, p3{1.21, 0.38, -0.12}, p4{1.52, 0.58, -0.16},
      p5{2.05, 0.28, -0.19};
  const Vec axis1{0.39, -0.48, 0.79}, axis2 = parallel ? axis1 : Vec{0.52, -0.6, -0.61};
  const std::vector<Primitive> ends = kind == "RR"   ? std::vector{revolute("R1", axis1), revolute("R2", axis2)}
                                      : kind == "RS" ? std::vector{revolute("R1", axis1), spherical()}
                                                     : std::vector{spherical("S1"), spherical("S2")};
  Diagram diagram;
  addRod(diagram, "A", 1, p0, p1, copy);
  addRod(diagram, "B", 0.8, p1, p2, copy);
  addRod(diagram, "C", 0.65, p3, p4, copy);
  addRod(diagram, "D", 1.1, p4, p5, copy);
  return diagram.joint("Ball1", kGround, "A", p0, {spherical()})
      .joint("Cross", "A", "B", scaled(p1, copy.length),
             {revolute("R1", {0.16, 0.41, -0.9}), revolute("R2", {0.69, 0.5, -0.53})})
      .edge("Link", "Massless" + kind, "B", "C", scaled(p2, copy.length), scaled(p3, copy.length),
            primitives(ends) + R"(, "CutJoint": true)")
      .joint("Hinge", "C", "D", scaled(p4, copy.length), {revolute("R1", {-0.48, 0.64, 0.61})})
      .joint("Ball2", "D", kGround, scaled(p5, copy.length), {spherical()})
      .senseJoint("Turn1", "Cross", "R1", {"Angle"})
      .senseJoint("Turn2", "Cross", "R2", {"Angle"})
      .senseJoint("TurnH", "Hinge", "R1", {"Angle"})
      .start("Start", "Hinge", "R1", 0, 1);
}

// A copy of a machine with every length times s (inertias times s², the tolerances and gravity times s) turns every
// joint as the machine does, and so does one with every mass times k. Rank decisions judge each row in its own
// unit: a loop of a few µm or of 30 km, and one whose links alternate 1e4 and 1e-4 kg, keeps every row that carries
// its motion, and its rows' Cholesky factor, so that it runs as fast as a loop of equal links. A massless connector
// holds its length by a row in metres and the angles at its hinges by rows whose force is one over its length: each is
// judged in its own unit.
TEST_P(HardMechanism, ScaledCopiesOfALoopMoveAsTheLoopItself) {
  struct Case {
    const char* name;
    Diagram (*build)(const Copy&);
    const char* dimensions;
  };
  const Case cases[] = {
      {"seven hinges", [](const Copy& copy) { return sevenHinges(copy, 1, 1); }, "Auto-detect"},
      {"seven hinges of 1e4 and 1e-4 kg", [](const Copy& copy) { return sevenHinges(copy, 1e4, 1e-4); }, "Auto-detect"},
      {"spatial four-bar", spatialFourBar, "Auto-detect"},
      {"welded triangle", weldedTriangle, "2D Only"},
      {"welded triangle", weldedTriangle, "3D Only"},
      {"loop closed by a revolute-revolute connector", [](const Copy& copy) { return connectedLoop(copy, "RR"); },
       "Auto-detect"},
      {"loop closed by a revolute-revolute connector on parallel axes",
       [](const Copy& copy) { return connectedLoop(copy, "RR", true); }, "Auto-detect"},
      {"loop closed by a revolute-spherical connector", [](const Copy& copy) { return connectedLoop(copy, "RS"); },
       "Auto-detect"},
      {"loop closed by a spherical-spherical connector", [](const Copy& copy) { return connectedLoop(copy, "SS"); },
       "Auto-detect"},
  };
  const Copy copies[] = {{1e-6, 1}, {6e-5, 1}, {3e4, 1}, {1, 1e6}};
  for (const Case& c : cases) {
    for (const bool robust : {false, true}) {
      const auto run = [&](const Copy& copy) {
        Diagram diagram = c.build(copy);
        diagram
            .environment(R"("ConstraintSolverType": ")" + GetParam() + R"(", "UseRobustSingularityHandling": )" +
                         (robust ? "true" : "false") + R"(, "Dimensionality": ")" + c.dimensions +
                         R"(", "LinearAssemblyTolerance": )" + json(1e-3 * copy.length) +
                         R"(, "ConstraintAbsTolerance": )" + json(1e-10 * copy.length))
            .solver(R"("stop": 1, "output_step": 0.01)");
        if (std::string(c.name) != "welded triangle") diagram.environment(R"("Gravity": [0, 0, 0])");
        return simulate(diagram);
      };
      const Table original = run({});
      for (const Copy& copy : copies) {
        SCOPED_TRACE(::testing::Message() << c.name << ", " << c.dimensions << (robust ? ", robust" : "")
                                          << ", length x" << copy.length << ", mass x" << copy.mass);
        const Table twin = run(copy);
        ASSERT_EQ(twin.size(), original.size());
        EXPECT_LT(largestDifference(original, twin), GetParam() == "Stabilizing" ? 1e-6 : 1e-4);
      }
    }
  }
}

struct SliderCase {
  double rod;  ///< beside a crank of 0.2 m
  const char* cut;
  const char* dimensions;
  bool robust;
  double tolerance;   ///< of the integrator and of the constraint solver
  double offset = 0;  ///< of the piston's mass centre from its pin, along the slide
};

std::ostream& operator<<(std::ostream& out, const SliderCase& c) {
  return out << "rod " << c.rod << " m, cut at " << c.cut << ", " << c.dimensions << (c.robust ? ", robust" : "")
             << ", tolerance " << c.tolerance << ", piston's centre " << c.offset << " m off its pin";
}

/// A crank of 0.2 m and 1 kg on the pivot "Shaft", a rod of 0.5 kg and a piston of 2 kg on the slide "Slide" along x,
/// without gravity, the crank at 20 rad/s from 30 degrees. Each body has the sensor "On<body>" at its centre.
Diagram sliderCrank(const SliderCase& c) {
  constexpr double kCrank = 0.2;
  const Vec pin{kCrank * std::cos(std::numbers::pi / 6), kCrank / 2, 0};
  const Vec slider{pin[0] + std::sqrt(c.rod * c.rod - pin[1] * pin[1]), 0, 0};
  const Vec crankCentre{pin[0] / 2, pin[1] / 2, 0};
  const Vec rodCentre{(pin[0] + slider[0]) / 2, pin[1] / 2, 0};
  const Vec pistonCentre{slider[0] + c.offset, 0, 0};
  const auto cut = [&](const char* joint) { return std::string(joint) == c.cut ? R"("CutJoint": true)" : ""; };
  Diagram diagram;
  diagram.body("Crank", 1, diagonal(0.01, 0.01, 0.01), crankCentre)
      .body("Rod", 0.5, diagonal(0.004, 0.004, 0.004), rodCentre)
      .body("Piston", 2, diagonal(0.01, 0.01, 0.01), pistonCentre)
      .joint("Shaft", kGround, "Crank", {0, 0, 0}, {revolute("R1", kZ)}, cut("Shaft"))
      .joint("BigEnd", "Crank", "Rod", pin, {revolute("R1", kZ)}, cut("BigEnd"))
      .joint("SmallEnd", "Rod", "Piston", slider, {revolute("R1", kZ)}, cut("SmallEnd"))
      .joint("Slide", kGround, "Piston", pistonCentre, {prismatic("P1", kX)}, cut("Slide"))
      .senseBody("OnCrank", "Crank", crankCentre, {"Velocity", "ArcVelocity"})
      .senseBody("OnRod", "Rod", rodCentre, {"Velocity", "ArcVelocity"})
      .senseBody("OnPiston", "Piston", pistonCentre, {"CoordPosition", "Velocity", "ArcVelocity"})
      .settings(R"("WarnOnRedundantConstraints": false)")
      .start("Start", "Shaft", "R1", 0, 20);
  return diagram;
}

// With a rod as long as the crank, the slider passes over the crank's pivot each half turn. The rod then lies along
// the crank, and the piston could as well stay at the pivot while the crank turns on: the slide's row across the bore
// fades for an instant. The piston's centre lies on its pin, so that row and the slide's rotation row are orthogonal
// in the masses' metric.
TEST_P(HardMechanism, AnIsoscelesSliderCrankPassesOverItsCranksPivot) {
  const SliderCase cases[] = {
      {0.2, "Slide", "3D Only", false, 1e-10},
      {0.2, "Slide", "3D Only", true, 1e-10},
      {0.2, "Slide", "2D Only", false, 1e-10},
      {0.2, "Slide", "2D Only", true, 1e-8},
      {0.2, "SmallEnd", "3D Only", false, 1e-10},
      // The piston's mass centre 1 mm off its pin: the slide's two rows are no longer orthogonal in the masses' metric.
      {0.2, "Slide", "2D Only", false, 1e-10, 0.001},
      // Beside the pivot: the slider turns back 9 mm short of it.
      {0.2002, "Slide", "3D Only", false, 1e-10},
  };
  const std::pair<const char*, double> bodies[] = {{"OnCrank", 1}, {"OnRod", 0.5}, {"OnPiston", 2}};
  const double inertias[] = {0.01, 0.004, 0.01};
  for (const SliderCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c));
    Diagram diagram = sliderCrank(c);
    const std::string tolerance = json(c.tolerance);
    diagram
        .environment(R"("Gravity": [0, 0, 0], "UseRobustSingularityHandling": )" +
                     std::string(c.robust ? "true" : "false") + R"(, "ConstraintSolverType": ")" + GetParam() +
                     R"(", "Dimensionality": ")" + c.dimensions + R"(", "ConstraintRelTolerance": )" + tolerance +
                     R"(, "ConstraintAbsTolerance": )" + tolerance)
        .solver(R"("stop": 2, "output_step": 0.001, "rel_tol": )" + tolerance + R"(, "abs_tol": )" + tolerance);
    const Table table = simulate(diagram);
    ASSERT_EQ(table.last("time"), 2);
    const auto energy = [&](std::size_t row) {
      double sum = 0;
      for (int i = 0; i < 3; ++i) {
        const Vec v = table.vec(std::string(bodies[i].first) + ".Velocity", row);
        const Vec w = table.vec(std::string(bodies[i].first) + ".ArcVelocity", row);
        sum += (bodies[i].second * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) +
                inertias[i] * (w[0] * w[0] + w[1] * w[1] + w[2] * w[2])) /
               2;
      }
      return sum;
    };
    double drift = 0;
    int passes = 0;
    for (std::size_t row = 1; row < table.size(); ++row) {
      drift = std::max(drift, std::abs(energy(row) - energy(0)));
      passes +=
          (table.at("OnPiston.CoordPosition[0]", row - 1) > 0) != (table.at("OnPiston.CoordPosition[0]", row) > 0);
    }
    EXPECT_LT(drift, 1e-6 * energy(0));
    // A piston that stayed at the pivot would pass it no more.
    EXPECT_EQ(passes, c.rod == 0.2 ? 10 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Solvers, HardMechanism, ::testing::Values("Stabilizing", "Tolerancing", "Machine precision"),
                         [](const auto& info) { return info.param.substr(0, info.param.find(' ')); });

}  // namespace
}  // namespace test
