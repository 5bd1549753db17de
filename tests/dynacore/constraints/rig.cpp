/*
 * Moves two bodies along prescribed paths and checks one constraint's rows against finite
 * differences of those paths. A test compiles an engine, feeds it signals through drive, calls
 * create, and then either evaluates the rig or runs a check. Each evaluation hands the inputs to
 * the constraint, writes both joints' kinematics and runs the engine's sweeps, which leave the
 * rows in the constraint's equation, where the checks read them. Every evaluation overwrites the
 * previous one, so results that must outlast it are copied. Argument arrays live in a store owned
 * by the rig, because the engine structures hold plain pointers into them.
 */
#include "tests/dynacore/constraints/rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "dynacore/dynacore_common/elements/constraints/constraints.h"
#include "dynacore/dynacore_common/numerics/factorizations.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/setup/methods.h"
#include "dynacore/dynacore_common/solver/rows/rows.h"
#include "dynacore/dynacore_common/solver/tree/sweeps.h"

namespace dynacore {
namespace {

// The consistency check uses the first time. The last one is where expectSatisfied leaves the rig,
// and tests that look at the state afterwards rely on its being 1.1.
constexpr double kTimes[] = {0.3, 1.1};
constexpr double kTolerance = 1e-6;

double sizeOf(const Load<3>& load) { return norm(load.moment) + norm(load.force); }

// Counts the independent blocks of the second joint. Row j fills entries 6j to 6j+5, so rows
// become columns, which leaves the rank unchanged.
int rankOf(const std::vector<ConstraintRow>& rows) {
  const int n = static_cast<int>(rows.size());
  double matrix[6 * kMaxRows] = {};
  for (int j = 0; j < n; ++j) {
    rows[j].jacobian2.moment.copyTo(matrix + 6 * j);
    rows[j].jacobian2.force.copyTo(matrix + 6 * j + 3);
  }
  double tau[kMaxRows], work[kMaxRows];
  int pivots[kMaxRows];
  qrFactorFree(6, n, matrix, tau, pivots, work);
  return rankFromR(matrix, 6, n, 1e-4);
}

}  // namespace

// Frequencies repeat every four seeds, but the phase still differs: seed 1 gives 0.5 sin(1.2t +
// 1.7) and seed 5 gives 0.5 sin(1.2t + 8.5).
Signal wave(int seed) {
  return [=](double t) { return 0.5 * std::sin((0.9 + 0.3 * (seed % 4)) * t + 1.7 * seed); };
}

// The default paths capture this rig's address and read `planar` when they are called.
Rig::Rig(int dimensions) : planar(dimensions == 2), base(tumbling(20)), follower(tumbling(30)) {
  mechanism.allowedSimulationDimensions = planar ? DIMENSION_2D : DIMENSION_3D;
  mechanism.data = &keep(MachineData{.linearAssemblyTolerance = 1e-6, .angularAssemblyTolerance = 1e-6});
  mechanism.table = keep(std::vector<uint16_t>(kMethodIdentifierCount)).data();
  mechanism.isMajorTimeStep = true;
  mechanism.nconstraints = 1;
  mechanism.constraint = &keep(&constraint);
  constraint.blockName = "rig";
  constraint.joint1 = &sides_[0].joint;
  constraint.joint2 = &sides_[1].joint;
}

Rig::~Rig() { destroyEngineConstraint(mechanism); }

// Both the numbers and the record that points at them are kept, so callers may pass temporaries.
qvArrayRead* Rig::array(const std::vector<double>& values) {
  return &keep(qvArrayRead{.n = static_cast<int32_t>(values.size()), .real = keep(values).data()});
}

AxisRead* Rig::axes(const std::vector<Vector3>& list) {
  auto& arrays = keep(std::vector<qvArrayRead*>());
  for (const Vector3& axis : list) arrays.push_back(array(axis));
  // The pointer is taken after the last push_back, since growth may move the vector's storage.
  return &keep(AxisRead{static_cast<int32_t>(list.size()), arrays.data()});
}

Vector3 Rig::direction(int seed) const {
  // The x and y parts alone have length 1, so the division by the length is defined for every
  // seed.
  return normalised(Vector3{std::cos(2.1 * seed + 0.4), std::sin(2.1 * seed + 0.4), planar ? 0 : std::cos(0.9 * seed)});
}

void Rig::create(const Vector3& span) {
  // In the plane the two points lie at different heights, which must not matter.
  const Vector3 points[] = {{0.2, 0.5, 0.1}, Vector3{0.2, 0.5, planar ? 0.7 : 0.1} + span};
  for (int i = 0; i < 2; ++i) {
    Side& side = sides_[i];
    // Each attachment point sits 0.4 away from its reference point, so that turning a body also
    // moves its reference point. Subtracting the offset below puts the attachment exactly at the
    // drawn point.
    side.attachment = 0.4 * direction(40 + i);
    side.joint = {.pos_0 = array(points[i] - side.attachment),
                  .rel_0 = array(Vector3{}),
                  .data = &side.kinematics,
                  .algebra = &side.algebra};
  }
  constraint.pos1_0 = array(sides_[0].attachment);
  constraint.pos2_0 = array(sides_[1].attachment);
  planar ? createEngineConstraint<2>(mechanism) : createEngineConstraint<3>(mechanism);
  constraint.methods->updateMotionArrays(constraint);
  // This is the difference in drawn height, 0.7 less 0.1.
  if (planar) sides_[1].kinematics.translation = {0, 0, 0.6};
}

Path Rig::tumbling(int seed) const {
  return [=, this](double t) {
    Pose pose;
    // Seed 20 moves by waves 20 to 22 and turns by waves 23 to 25. Each step builds on the pose
    // before it, so turns and travels mix.
    for (int i = seed; i < seed + 3; ++i)
      pose = pose.moved(wave(i)(t) * direction(i)).turned(turnAxis(i), wave(i + 3)(t));
    return pose;
  };
}

void Rig::drive(const Signal& signal, int firstOrder) {
  const Signal rate = [=](double t) { return derivative(signal, t); };
  const Signal orders[] = {signal, rate, [=](double t) { return derivative(rate, t); }};
  // With `firstOrder` 1 only the rate and the second derivative are added, in that order.
  inputs_.insert(inputs_.end(), orders + firstOrder, orders + 3);
}

void Rig::place(Side& side, const Path& path, double time) {
  const auto referencePoint = [&](double t) { return path(t).moved(-side.attachment).point; };
  const auto twist = [&](double t) {
    // For a rotation R that changes in time, R' times R transposed is skew-symmetric and holds the
    // angular velocity in world axes: a turn about z at rate w gives spin(1, 0) = w.
    const Matrix3 spin = derivative([&](double u) { return path(u).rotation; }, t) * transposed(path(t).rotation);
    return Motion<3>{{spin(2, 1), spin(0, 2), spin(1, 0)}, derivative(referencePoint, t)};
  };
  side.kinematics.rotation = path(time).rotation;
  side.kinematics.jointPosition = referencePoint(time);
  side.algebra.bodyTwist = twist(time);
  side.algebra.bodyAcceleration = derivative(twist, time);
}

template <int Dim>
void Rig::sweep() {
  positionSweep<Dim>(mechanism);
  velocitySweep<Dim>(mechanism);
  sweepAcceleration<Dim>(mechanism);
  constraint.methods->positionEquations(constraint);

  // Both levels write the blocks, and must agree on them.
  setVelocityConstraint<Dim>(mechanism);
  // This must be a copy, because the next call writes the same rows again.
  const std::vector<ConstraintRow> before = rows();
  setAccelerationConstraints<Dim>(mechanism);
  for (std::size_t i = 0; i < before.size(); ++i) {
    const ConstraintRow& row = constraint.equation->rows[i];
    EXPECT_EQ(sizeOf(row.jacobian1 - before[i].jacobian1) + sizeOf(row.jacobian2 - before[i].jacobian2), 0);
  }
}

void Rig::evaluate(double time) {
  std::vector<double> values(inputs_.size());
  std::vector<const double*> port(inputs_.size());
  for (std::size_t i = 0; i < inputs_.size(); ++i) {
    values[i] = inputs_[i](time);
    port[i] = &values[i];
  }
  InputCursor in{port.data()};
  constraint.methods->kinematicInputs(constraint, in);
  // The constraint must read exactly as many inputs as were driven, no more and no fewer.
  EXPECT_EQ(in.next, port.data() + port.size());

  place(sides_[0], base, time);
  place(sides_[1], follower, time);
  planar ? sweep<2>() : sweep<3>();
}

std::vector<ConstraintRow> Rig::rows() const {
  const MotionArrays& equation = *constraint.equation;
  return {equation.rows.begin(), equation.rows.begin() + equation.rowCount};
}

void Rig::expectConsistentDerivatives() {
  const double time = kTimes[0];
  std::map<double, std::vector<ConstraintRow>> samples;
  const auto rowsAt = [&](double t) -> const std::vector<ConstraintRow>& {
    // Samples are kept by exact time, so the fields of all rows share five evaluations. References
    // into the map stay valid as it grows.
    if (!samples.contains(t)) {
      evaluate(t);
      samples[t] = rows();
    }
    return samples[t];
  };
  const std::vector<ConstraintRow>& now = rowsAt(time);
  // The twists are copied now, because sampling the neighbouring times overwrites the joints.
  const Motion<3> twist1 = sides_[0].algebra.bodyTwist;
  const Motion<3> twist2 = sides_[1].algebra.bodyTwist;

  for (std::size_t i = 0; i < now.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const ConstraintRow& row = now[i];
    const auto rateOf = [&](auto field) { return derivative([&](double t) { return rowsAt(t)[i].*field; }, time); };
    EXPECT_NE(row.code, RowCode::Unset);
    if (constrainsPosition(row.code)) {
      // On a path that breaks the constraint the residual is not zero, but its rate must still
      // equal the blocks times the twists less the right-hand side.
      const double rate = dot(row.bodyJacobian1, twist1) + dot(row.bodyJacobian2, twist2) - row.velocityRhs;
      EXPECT_NEAR(rate, rateOf(&ConstraintRow::residual), kTolerance);
    }
    EXPECT_LT(sizeOf(row.bodyJacobianRate1 - rateOf(&ConstraintRow::bodyJacobian1)), kTolerance);
    EXPECT_LT(sizeOf(row.bodyJacobianRate2 - rateOf(&ConstraintRow::bodyJacobian2)), kTolerance);
    EXPECT_NEAR(row.accelerationRhs, rateOf(&ConstraintRow::velocityRhs), kTolerance);
  }
}

// Checks positions, velocities and accelerations at each time. Positions get the tighter bound,
// since the twists and accelerations come from finite differences.
void Rig::expectSatisfied(int rowsInUse) {
  const JointAlgebra& one = sides_[0].algebra;
  const JointAlgebra& two = sides_[1].algebra;
  for (const double time : kTimes) {
    evaluate(time);
    EXPECT_FALSE(constraint.methods->testEquations(constraint));
    for (const ConstraintRow& row : rows()) {
      EXPECT_NE(row.code, RowCode::Unset);
      EXPECT_NEAR(row.residual, 0, 1e-10);
      EXPECT_NEAR(dot(row.bodyJacobian1, one.bodyTwist) + dot(row.bodyJacobian2, two.bodyTwist), row.velocityRhs,
                  kTolerance);
      EXPECT_NEAR(dot(row.bodyJacobian1, one.bodyAcceleration) + dot(row.bodyJacobianRate1, one.bodyTwist) +
                      dot(row.bodyJacobian2, two.bodyAcceleration) + dot(row.bodyJacobianRate2, two.bodyTwist),
                  row.accelerationRhs, kTolerance);
    }
    EXPECT_EQ(std::ranges::count_if(rows(), isInUse, &ConstraintRow::code), rowsInUse);
    // Rows that are not in use must add nothing to the rank.
    EXPECT_EQ(rankOf(rows()), rowsInUse);
  }
}

// An empty result means that nothing was thrown. Exceptions other than EngineError pass through to
// the test.
std::string Rig::failureOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const EngineError& error) {
    return error.what();
  }
  return "";
}

}  // namespace dynacore
