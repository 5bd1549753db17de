// One hand-made constraint between two bodies that the test moves as it likes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dynacore/dynacore_common/numerics/rotations.h"
#include "dynacore/dynacore_common/records/method_tables.h"

namespace dynacore {

/// A body's rotation from the drawn pose, and the position of its attachment point.
struct Pose {
  Matrix3 rotation = Matrix3::identity();
  Vector3 point;

  /// The pose after a turn about, or a move along, a vector that is drawn on the body.
  Pose turned(const Vector3& axis, double angle) const { return {rotation * axisAngleToRotation(axis, angle), point}; }
  Pose moved(const Vector3& travel) const { return {rotation, point + rotation * travel}; }
};

using Path = std::function<Pose(double time)>;
using Signal = std::function<double(double time)>;

/// By central differences of the fourth order.
template <class Function>
auto derivative(const Function& f, double t) {
  constexpr double h = 2e-3;
  return (1 / (12 * h)) * (8 * (f(t + h) - f(t - h)) - (f(t + 2 * h) - f(t - 2 * h)));
}

/// A smooth signal within ±0.5, different for each seed.
Signal wave(int seed);

class Rig {
 public:
  explicit Rig(int dimensions);
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
  ~Rig();

  // ---- Building ----

  template <class Engine>
  Engine& compile(ConstraintCode kind) {
    Engine& engine = keep(Engine{});
    constraint.type = kind;
    constraint.compile = &engine;
    return engine;
  }
  qvArrayRead* array(const std::vector<double>& values);
  qvArrayRead* array(const Vector3& v) { return array(std::vector<double>{v[0], v[1], v[2]}); }
  qvArrayRead* number(double value) { return array(std::vector{value}); }
  AxisRead* axes(const std::vector<Vector3>& list);
  /// A copy that lives as long as the rig.
  template <class T>
  T& keep(T value) {
    auto copy = std::make_shared<T>(std::move(value));
    kept_.push_back(copy);
    return *copy;
  }

  /// A unit vector for each seed. In the plane it lies in the plane, and an axis of rotation is normal to it.
  Vector3 direction(int seed) const;
  Vector3 turnAxis(int seed) const { return planar ? Vector3{0, 0, seed % 2 ? -1.0 : 1.0} : direction(seed); }

  /// Runs the engine's set-up. The follower's attachment point is drawn at `span` from the base's.
  void create(const Vector3& span = {});

  // ---- Moving ----

  /// A path that turns and moves in every way that the dimension has.
  Path tumbling(int seed) const;
  /// Feeds a signal and its derivatives, from `firstOrder` up to the second, to the next kinematic inputs.
  void drive(const Signal& signal, int firstOrder = 0);
  /// Places the bodies and runs all of the constraint's kinematics.
  void evaluate(double time);
  std::vector<ConstraintRow> rows() const;

  // ---- Checks ----

  /// The rows' blocks, rates and right-hand sides are the derivatives of their residuals.
  void expectConsistentDerivatives();
  /// The paths satisfy all rows, of which this many are in use and independent, at every level.
  void expectSatisfied(int rowsInUse);
  /// The message with which `work` fails.
  static std::string failureOf(const std::function<void()>& work);

  const bool planar;
  Mechanism mechanism{};
  Constraint constraint{};
  Path base, follower;

 private:
  struct Side {
    Joint joint{};
    JointKinematics kinematics;
    JointAlgebra algebra;
    Vector3 attachment;  ///< from the reference point, as drawn
  };
  static void place(Side& side, const Path& path, double time);
  template <int Dim>
  void sweep();

  Side sides_[2];
  std::vector<Signal> inputs_;
  std::vector<std::shared_ptr<void>> kept_;
};

}  // namespace dynacore
