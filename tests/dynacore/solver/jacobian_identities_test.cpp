// The solver's forms of the constraint Jacobian against one another, against differences of the position residuals, and
// against the mass matrix of the kinetic energy.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>

#include "dynacore/dynacore_common/records/kinematic_data.h"
#include "dynacore/dynacore_common/solver/tree/coordinates.h"
#include "dynacore/dynacore_common/solver/tree/traversal.h"
#include "tests/dynacore/compiled_machine.h"

namespace dynacore {
namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;

/// A spatial four-bar on two balls, one of them cut, whose coupler a distance driver holds to the ground: holonomic and
/// driven rows, and a quaternion in the tree.
test::Diagram spatialFourBar() {
  using namespace test;
  Diagram d;
  d.body("Crank", 1, diagonal(0.02, 0.03, 0.04), {0, 0.15, 0})
      .body("Coupler", 2, diagonal(0.1, 0.2, 0.15), {0.45, 0.5, 0.1})
      .body("Rocker", 1.5, diagonal(0.05, 0.06, 0.02), {0.95, 0.35, 0.1})
      .joint("A", kGround, "Crank", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("B", "Crank", "Coupler", {0, 0.3, 0}, {spherical()})
      .joint("C", "Coupler", "Rocker", {0.9, 0.7, 0.2}, {spherical()}, R"("CutJoint": true)")
      .joint("D", "Rocker", kGround, {1, 0, 0}, {revolute("R1", {0.3, 0, 1})})
      .edge("Tie", "DistanceDriver", kGround, "Coupler", {0.5, -0.5, 0.3}, {0.45, 0.5, 0.1})
      .attach("Input", "ConstraintActuator", "Tie", R"("Signal": [0.1, 0, 0])");
  return d.settings(R"("WarnOnRedundantConstraints": false)");
}

class JacobianIdentities : public ::testing::Test {
 protected:
  JacobianIdentities() {
    // A pose off the constraints, with its rows chosen there.
    for (std::size_t i = 0; i < machine.state.size(); ++i) machine.state[i] = 0.4 * std::sin(1.0 + 2.3 * i);
    methods.unpackStateMethod(mechanism, false);
    methods.scaleQuaternionsMethod(mechanism);
    const DofCounts counts = methods.setupMotionArraysMethod(mechanism);
    sweep();
    methods.redundantMethod(mechanism, counts, {.noDriverError = true});
    sweep();
    freeVelocities = numberFreeVelocities(mechanism);
  }

  void sweep() {
    methods.positionSweepMethod(mechanism);
    methods.velocitySweepMethod(mechanism);
    methods.setVelocityConstraintMethod(mechanism);
  }

  int rows(Rows which) const { return countRows(mechanism, which); }

  /// The active position rows, and a row for each quaternion.
  VectorXd positionErrors() {
    VectorXd errors(rows(Rows::ActivePosition) + work.numQuaternionRows);
    methods.positionErrorMethod(mechanism, errors.data(), true);
    return errors;
  }

  /// J v - rhs of the active rows, for free velocities v; driven velocities are 0.
  VectorXd velocityErrors(const VectorXd& v) {
    const double* next = v.data();
    for (const Joint& joint : allJoints(mechanism)) {
      joint.data->velocities = {};
      for (const int i : joint.pointer->freeVelocities) joint.data->velocities[i] = *next++;
    }
    VectorXd errors(rows(Rows::Active));
    methods.velocityErrorMethod(mechanism, errors.data(), Rows::Active);
    return errors;
  }

  /// Twice the kinetic energy, for free velocities v.
  double kineticEnergyTwice(const VectorXd& v) {
    velocityErrors(v);
    methods.velocitySweepMethod(mechanism);
    double sum = 0;
    walkBaseToTip(mechanism, [&](const Link& link) {
      const BodyData& body = *link.body.data;
      const Motion<3>& twist = link.joint.algebra->bodyTwist;
      sum += body.mass * dot(twist.linear, twist.linear + 2 * cross(twist.angular, body.centreOfMass)) +
             dot(twist.angular, body.referenceInertia * twist.angular);
    });
    return sum;
  }

  test::CompiledMachine machine{spatialFourBar()};
  Mechanism& mechanism = machine.build();
  const MechanismMethodTable& methods = *mechanism.methods;
  KinematicData& work = *mechanism.kdata;
  int freeVelocities = 0;
};

TEST_F(JacobianIdentities, AgreeWithDifferencesAndWithEachOther) {
  ASSERT_EQ(rows(Rows::Active), 4);  // the ball's three and the driver's
  ASSERT_GT(work.numQuaternionRows, 0);

  // By the positions, with the quaternions' rows: differences of the residuals.
  const int positions = countFreePositionCoordinates(mechanism);
  const int height = rows(Rows::ActivePosition) + work.numQuaternionRows;
  MatrixXd byPositions(height, positions);
  methods.constructJacobianMethod(mechanism, byPositions.data(), true, Rows::ActivePosition);
  MatrixXd differences(height, positions);
  int column = 0;
  constexpr double h = 1e-6;
  for (const Joint& joint : movingJoints(mechanism)) {
    for (const int i : joint.pointer->freePositions) {
      double& q = joint.data->positions[i];
      q += h;
      sweep();
      const VectorXd ahead = positionErrors();
      q -= 2 * h;
      sweep();
      differences.col(column++) = (ahead - positionErrors()) / (2 * h);
      q += h;
    }
  }
  sweep();
  EXPECT_LT((byPositions - differences).norm(), 1e-7);

  const VectorXd x = VectorXd::LinSpaced(positions, -0.7, 1.1);
  VectorXd product(height);
  methods.operateJacobianMethod(mechanism, product.data(), x.data(), true, Rows::ActivePosition);
  EXPECT_LT((product - byPositions * x).norm(), 1e-12);

  // By the free velocities: what the velocity errors say.
  MatrixXd J(rows(Rows::Active), freeVelocities);
  EXPECT_EQ(methods.velocityJacobianMethod(mechanism, J.data(), 0), freeVelocities);
  const VectorXd atRest = velocityErrors(VectorXd::Zero(freeVelocities));
  for (int k = 0; k < freeVelocities; ++k) {
    EXPECT_LT((J.col(k) - (velocityErrors(VectorXd::Unit(freeVelocities, k)) - atRest)).norm(), 1e-12);
  }
  sweep();

  MatrixXd transposed(freeVelocities, rows(Rows::Active));
  methods.transposeJacobianMethod(mechanism, transposed.data());
  EXPECT_LT((transposed - J.transpose()).norm(), 1e-12);

  const VectorXd y = VectorXd::LinSpaced(rows(Rows::Active), 0.3, -1.2);
  VectorXd z(freeVelocities);
  methods.operateReducedJacobianTranspMethod(mechanism, y.data(), z.data(), Rows::Active);
  EXPECT_LT((z - J.transpose() * y).norm(), 1e-12);

  MatrixXd normal(rows(Rows::Active), rows(Rows::Active));
  methods.generateNormalEquationsMethod(mechanism, normal.data());
  EXPECT_LT((normal - J * J.transpose()).norm(), 1e-12);
}

TEST_F(JacobianIdentities, WeighByTheMassMatrixOfTheKineticEnergy) {
  methods.dynamicSweepMethod(mechanism);  // the bodies' inertias in world axes
  methods.ricattiMethod(mechanism);

  // The energy is quadratic in the velocities, so these differences are exact.
  MatrixXd M(freeVelocities, freeVelocities);
  for (int i = 0; i < freeVelocities; ++i) {
    for (int j = 0; j < freeVelocities; ++j) {
      const VectorXd ei = VectorXd::Unit(freeVelocities, i);
      const VectorXd ej = VectorXd::Unit(freeVelocities, j);
      M(i, j) = (kineticEnergyTwice(ei + ej) - kineticEnergyTwice(ei) - kineticEnergyTwice(ej)) / 2;
    }
  }
  MatrixXd J(rows(Rows::Active), freeVelocities);
  methods.velocityJacobianMethod(mechanism, J.data(), 0);

  MatrixXd weighted(rows(Rows::Active), rows(Rows::Active));
  methods.buildMatrixMethod(mechanism, weighted.data(), Rows::Active);
  const MatrixXd expected = J * M.ldlt().solve(J.transpose());
  EXPECT_LT((weighted - expected).norm(), 1e-10 * expected.norm());
}

}  // namespace
}  // namespace dynacore
