#include "dynacore/dynacore_common/solver/linearization/central_differences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dynacore {
namespace {

// A state that is rounding noise must be moved by as much as one at zero, or the offsets beside it swallow the change.
TEST(CentralDifferences, TinyArgumentsGetTheStepsOfZero) {
  const MachineData settings{};
  for (const double nominal : {0.0, 1e-26, 1e-33, -1e-300, 0.5, -3e4}) {
    CentralDifferences differences(settings, 3);
    std::array<double, 3> derivatives{};
    differences.request(0, 3, derivatives.data());
    differences.differentiate(nominal, [&](double change, double* results) {
      const double x = nominal + change;
      results[0] = 1 + 2 * x;
      results[1] = std::sin(x);
      results[2] = x * x;
    });
    EXPECT_NEAR(derivatives[0], 2, 1e-9) << nominal;
    EXPECT_NEAR(derivatives[1], std::cos(nominal), 1e-7) << nominal;
    EXPECT_NEAR(derivatives[2], 2 * nominal, 1e-7 * std::max(1.0, std::abs(nominal))) << nominal;
  }
}

}  // namespace
}  // namespace dynacore
