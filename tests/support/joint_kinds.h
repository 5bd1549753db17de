// Every kind of joint, in a skew position, for tests that must hold for them all.
#pragma once

#include <ostream>

#include "tests/support/diagram.h"

namespace test {

struct JointKind {
  std::string name;
  std::vector<Primitive> primitives;
  Vec span{};  ///< from the base's end to the follower's
  std::string members = R"("ClassName": "Joint")";

  /// The same joint described from its other end.
  JointKind turnedRound() const;

  friend std::ostream& operator<<(std::ostream& out, const JointKind& kind) { return out << kind.name; }
};

/// The general joints and the screw, which take sensors and actuators.
std::vector<JointKind> primitiveJointKinds();
/// The massless connectors, which do not.
std::vector<JointKind> connectorKinds();

/// The body "Carrier" on a ball joint, and the body "Load" on it through the joint "Joint". Both are lopsided, and the
/// frames at the joint's ends are tilted. With `reversed` the load is the joint's base.
Diagram carriedLoad(const JointKind& kind, bool reversed);

}  // namespace test
