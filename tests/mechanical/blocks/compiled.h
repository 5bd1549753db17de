// Looks into the records of a compiled machine, and draws the mechanisms that several tests start from.
#pragma once

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace test {

/// A model after a diagram update. Its records are found by block name.
class Compiled {
 public:
  explicit Compiled(const Diagram& diagram) : model_(diagram.load()) { model_->update(); }

  host::Model& model() const { return *model_; }
  const Mechanism& mechanism() const { return mechanismOf(*model_); }

  const BodyEngine& body(const std::string& name) const;
  const Joint& joint(const std::string& name) const;
  const Constraint& constraint(const std::string& name) const;

 private:
  std::unique_ptr<host::Model> model_;
};

/// The record of a joint's or a constraint's own kind.
template <class Engine, class Element>
const Engine& engineOf(const Element& element) {
  return *static_cast<const Engine*>(element.compile);
}

template <class Value>
std::vector<Value> listOf(const Value* values, int count) {
  return {values, values + count};
}

/// None for an absent array.
inline std::vector<double> valuesOf(const qvArrayRead* array) { return listOf(array->real, array->n); }

inline auto near(const std::vector<double>& expected, double tolerance = 1e-12) {
  return testing::Pointwise(testing::DoubleNear(tolerance), expected);
}

inline constexpr Tensor kBallInertia = diagonal(0.1, 0.1, 0.1);

/// The members of a coordinate system that is turned a quarter about z, and its rotation matrix.
inline const std::string kQuarterTurn = R"("Orientation": [0, 0, 90])";
inline const std::vector<double> kQuarterTurnMatrix{0, 1, 0, -1, 0, 0, 0, 0, 1};
inline const std::vector<double> kIdentityMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};

/// The body "Ball" at the origin, held to a ground by the joint "Mount".
Diagram mounted(const std::vector<Primitive>& list, const std::string& members = "");

/// The ball on a joint that leaves it free, and the edge "Loop" from it to a second ground.
Diagram looped(const std::string& className, const std::string& members = "");

/// "Pinion" on "Input" at the origin and "Wheel" on "Output" at x = 0.4, which "Mesh" gears 1 to 3.
Diagram gearPair();

/// The outer wheel of the gear pair hangs on its ground by way of an idler, which turns at `idlerPoint`: by "Idle"
/// on the ground and by "Slip", about -z, on the wheel. So "Output" is cut.
Diagram gearPairWithIdler(const Vec& idlerPoint);

}  // namespace test
