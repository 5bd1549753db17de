// The minimal-standard random numbers of Park and Miller. They are the same on every platform.
#pragma once

#include <cstdint>

namespace dynacore {

inline constexpr int32_t kRandomModulus = 2147483647;

/// Advances a positive seed and returns a number in (0, 1).
inline double uniformRandom(int32_t& seed) {
  constexpr int64_t kMultiplier = 16807;
  seed = static_cast<int32_t>(kMultiplier * seed % kRandomModulus);
  return seed * (1.0 / kRandomModulus);
}

/// Divides n², wrapped to 32 bits, by the modulus: returns the quotient and stores the remainder.
inline int32_t squareModulo(int32_t n, int32_t& remainder) {
  const auto square = static_cast<int32_t>(int64_t{n} * n);
  remainder = square % kRandomModulus;
  return square / kRandomModulus;
}

}  // namespace dynacore
