// Which entries of Jᵀ count as cancellation noise: those that vanish, to 128 ε of the largest term, in the product of a
// joint's axis with the whole load that the row puts through it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dynacore/dynacore_common/records/constraint_records.h"
#include "dynacore/dynacore_common/solver/assembly/row_selection.h"
#include "dynacore/dynacore_common/solver/rows/jacobians.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"
#include "tests/dynacore/compiled_machine.h"

namespace dynacore {
namespace {

// A double pendulum whose two links a distance driver ties together. Its row loads both links, so both of its paths
// pass the shoulder. The loads and the shoulder's axis are set by hand: moments pass the elbow unchanged, and the
// shoulder's entry is then the sum of the moment about z on the lower link and the force along x on the upper one.
TEST(TransposeJacobian, ZeroesWhatCancelsInTheSummedLoadOfARow) {
  using namespace test;
  const double unit = std::ldexp(1.0, -52);  // ε
  struct Case {
    const char* what;
    double lowerMoment;
    double upperMoment;
    double upperForce;
    double entry;
  };
  const Case cases[] = {
      {"two moments that leave a small sum", 1, -(1 - 0x1p-50), 0, 0x1p-50},
      {"a moment and a force that cancel to 128 ε", 1, 0, -(1 - 128 * unit), 0},
      {"a moment and a force that cancel to 256 ε", 1, 0, -(1 - 256 * unit), 256 * unit},
  };

  Diagram d;
  d.body("Upper", 2, diagonal(0.1, 0.2, 0.2), {0.5, 0, 0})
      .body("Lower", 1, diagonal(0.1, 0.1, 0.1), {1, -0.5, 0})
      .joint("Shoulder", kGround, "Upper", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("Elbow", "Upper", "Lower", {1, 0, 0}, {revolute("R1", kZ)})
      .edge("Stay", "DistanceDriver", "Upper", "Lower", {0.5, 0, 0}, {1, -0.5, 0})
      .environment(R"("Dimensionality": "3D Only")");
  CompiledMachine machine(d);
  Mechanism& mechanism = machine.build();
  mechanism.methods->positionSweepMethod(mechanism);
  mechanism.methods->setupMotionArraysMethod(mechanism);
  mechanism.methods->positionSweepMethod(mechanism);
  ASSERT_EQ(activateRowsInUse(mechanism), 1);

  Joint& shoulder = machine.joint("Shoulder");
  shoulder.algebra->motionSubspace[0] = {{0, 0, 1}, {1, 0, 0}};
  Constraint& stay = *mechanism.constraint[0];
  ConstraintRow& row = stay.equation->rows[stay.equation->activeRows[0]];
  const bool upperFirst = stay.joint1 == &shoulder;
  ASSERT_EQ(upperFirst ? stay.joint2 : stay.joint1, &machine.joint("Elbow"));
  Load<3>& onUpper = upperFirst ? row.bodyJacobian1 : row.bodyJacobian2;
  Load<3>& onLower = upperFirst ? row.bodyJacobian2 : row.bodyJacobian1;

  std::vector<double> transposed(numberFreeVelocities(mechanism));
  const int place = shoulder.algebra->firstFreeVelocity;  // which numberFreeVelocities has just set
  for (const Case& c : cases) {
    onLower = {{0, 0, c.lowerMoment}, {0, 0, 0}};
    onUpper = {{0, 0, c.upperMoment}, {c.upperForce, 0, 0}};
    mechanism.methods->transposeJacobianMethod(mechanism, transposed.data());
    EXPECT_EQ(transposed[place], c.entry) << c.what;
  }
}

}  // namespace
}  // namespace dynacore
