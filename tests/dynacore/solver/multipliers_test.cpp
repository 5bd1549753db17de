// Which factor of J M⁻¹ Jᵀ the multipliers take: the Cholesky factor, unless a pivot of it fades in its loop.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "tests/dynacore/compiled_machine.h"

namespace dynacore {
namespace {

using test::Diagram;
using test::kGround;
using test::kZ;
using test::Vec;

/// A rod of `mass` from one point to another.
void addRod(Diagram& diagram, const std::string& name, double mass, const Vec& from, const Vec& to) {
  const double length2 = std::pow(to[0] - from[0], 2) + std::pow(to[1] - from[1], 2) + std::pow(to[2] - from[2], 2);
  const double inertia = mass * length2 / 12;
  diagram.body(name, mass, test::diagonal(inertia, inertia, inertia),
               {(from[0] + to[0]) / 2, (from[1] + to[1]) / 2, (from[2] + to[2]) / 2});
}

/// Four-bar stages in a row on the ground line, their hinges 1 m apart: each rocker carries the next stage's crank
/// arm.
Diagram fourBarStages(int count) {
  const auto hinge = [](int k) { return Vec{1.0 * k, 0, 0}; };
  const auto arm = [](int k) { return Vec{k + 0.2, 0.35, 0}; };
  const auto pin = [](int k) { return Vec{k - 0.07, 0.8, 0}; };
  Diagram diagram;
  addRod(diagram, "Crank", 0.4, hinge(0), arm(0));
  diagram.joint("Hinge0", kGround, "Crank", hinge(0), {test::revolute("R1", kZ)});
  std::string carrier = "Crank";
  for (int k = 0; k < count; ++k) {
    const std::string coupler = "Coupler" + std::to_string(k), rocker = "Rocker" + std::to_string(k);
    addRod(diagram, coupler, 1, arm(k), pin(k + 1));
    addRod(diagram, rocker, 0.8, hinge(k + 1), pin(k + 1));
    diagram.joint("Pin" + std::to_string(k), carrier, coupler, arm(k), {test::revolute("R1", kZ)})
        .joint("Hinge" + std::to_string(k + 1), kGround, rocker, hinge(k + 1), {test::revolute("R1", kZ)})
        .joint("Cut" + std::to_string(k), coupler, rocker, pin(k + 1), {test::revolute("R1", kZ)},
               R"("CutJoint": true)");
    carrier = rocker;
  }
  return diagram;
}

/// A spatial spine of sections 1 m long on two-axis hinges, each section tied back to the ground by a two-link leg.
Diagram ladder(int count) {
  Diagram diagram;
  std::string parent = kGround;
  for (int k = 0; k < count; ++k) {
    const std::string n = std::to_string(k), spine = "Spine" + n, thigh = "Thigh" + n, shin = "Shin" + n;
    const double x = k;
    addRod(diagram, spine, 1, {x, 0, 0}, {x + 1, 0, 0});
    addRod(diagram, thigh, 1, {x + 0.6, -1, 0}, {x + 0.6, -0.5, 0.4});
    addRod(diagram, shin, 1, {x + 0.6, -0.5, 0.4}, {x + 0.6, 0, 0});
    diagram.joint("Section" + n, parent, spine, {x, 0, 0}, {test::revolute("R1", kZ), test::revolute("R2", test::kY)})
        .joint("Hip" + n, kGround, thigh, {x + 0.6, -1, 0}, {test::revolute("R1", kZ), test::revolute("R2", test::kX)})
        .joint("Knee" + n, thigh, shin, {x + 0.6, -0.5, 0.4}, {test::revolute("R1", test::kX)})
        .joint("Foot" + n, shin, spine, {x + 0.6, 0, 0}, {test::spherical()}, R"("CutJoint": true)");
    parent = spine;
  }
  return diagram;
}

/// Adds a four-bar whose crank (0.5 m) and coupler (1.2 m) make one line with its rocker (0.9 m) and ground (0.8 m)
/// at its change point, drawn `angle` from there, its two hinges on `base`, `height` below the world's origin.
Diagram& addFoldingFourBar(Diagram& diagram, double angle, const std::string& base, double height) {
  const Vec a{0, -height, 0}, d{0.8, -height, 0};
  const Vec b{0.5 * std::cos(angle), 0.5 * std::sin(angle) - height, 0};
  // The coupler's far end, where circles of 1.2 m about b and of 0.9 m about d meet, above the ground line.
  const double dx = d[0] - b[0], dy = d[1] - b[1], span = std::hypot(dx, dy);
  const double along = (1.2 * 1.2 - 0.9 * 0.9 + span * span) / (2 * span);
  const double across = std::sqrt(std::max(0.0, 1.2 * 1.2 - along * along));
  const Vec c{b[0] + (along * dx + across * dy) / span, b[1] + (along * dy - across * dx) / span, 0};
  addRod(diagram, "FoldCrank", 1, a, b);
  addRod(diagram, "FoldCoupler", 2, b, c);
  addRod(diagram, "FoldRocker", 1.5, c, d);
  return diagram.joint("FoldA", base, "FoldCrank", a, {test::revolute("R1", kZ)})
      .joint("FoldB", "FoldCrank", "FoldCoupler", b, {test::revolute("R1", kZ)})
      .joint("FoldC", "FoldCoupler", "FoldRocker", c, {test::revolute("R1", kZ)}, R"("CutJoint": true)")
      .joint("FoldD", "FoldRocker", base, d, {test::revolute("R1", kZ)});
}

/// Whether the multipliers at the drawn pose, at rest, take the Cholesky factor.
bool takesCholeskyFactor(const Diagram& diagram) {
  test::CompiledMachine machine(diagram);
  Mechanism& mechanism = machine.build();
  const MechanismMethodTable& methods = *mechanism.methods;
  const auto sweep = [&] {
    methods.positionSweepMethod(mechanism);
    methods.velocitySweepMethod(mechanism);
    methods.setVelocityConstraintMethod(mechanism);
  };
  methods.unpackStateMethod(mechanism, false);
  methods.scaleQuaternionsMethod(mechanism);
  const DofCounts counts = methods.setupMotionArraysMethod(mechanism);
  sweep();
  methods.redundantMethod(mechanism, counts, {});
  sweep();
  methods.dynamicSweepMethod(mechanism);
  methods.externalMethod(mechanism);
  methods.ricattiMethod(mechanism);
  methods.lagrangeMethod(mechanism);
  return mechanism.kdata->massMatrixFactored;
}

// A pivot fades where a loop folds onto one line, not because a machine is long. Behind the far rows of a long chain
// the joints yield to their loads, so that their diagonal entries stay what the last few links make them, while the
// rows' sizes would grow with the chain as if nothing yielded.
TEST(Multipliers, TakeTheCholeskyFactorOfALongMachineUnlessALoopOfItFolds) {
  struct Case {
    const char* name;
    Diagram diagram;
    bool cholesky;
  };
  Diagram ladderAndFold = ladder(100);
  addFoldingFourBar(ladderAndFold, 1e-4, "Spine0", 3);
  Diagram fold;
  addFoldingFourBar(fold, 1e-4, kGround, 0);
  Diagram open;
  addFoldingFourBar(open, 1, kGround, 0);
  const Case cases[] = {
      {"300 four-bar stages", fourBarStages(300), true},
      {"a ladder of 100 spatial loops", ladder(100), true},
      {"a four-bar far from its fold", open, true},
      {"a four-bar 1e-4 rad from its fold", fold, false},
      {"a ladder of 100 loops carrying a four-bar 1e-4 rad from its fold", ladderAndFold, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(takesCholeskyFactor(c.diagram), c.cholesky);
  }
}

}  // namespace
}  // namespace dynacore
