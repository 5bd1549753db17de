#pragma once

#include "tests/support/diagram.h"

namespace test {

/// The body "Cart" of 2 kg on the prismatic joint "Rail" along x, with the sensor "X" for its whole motion.
inline Diagram slider() {
  return Diagram()
      .body("Cart", 2, diagonal(1, 1, 1), {0, 0, 0})
      .joint("Rail", kGround, "Cart", {0, 0, 0}, {prismatic("P1", kX)})
      .senseJoint("X", "Rail", "P1", {"CoordPosition", "Velocity", "Acceleration"});
}

inline Diagram pushedBy(const std::string& force) { return slider().actuate("Push", "Rail", "P1", "force", {force}); }

}  // namespace test
