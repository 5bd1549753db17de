/*
 * Computes 128-bit digests with the steps and padding of MD5, fed piecemeal through update. Bytes
 * collect in a block that is worked into the state whenever it is full, and digest pads the rest
 * and keeps the result. SortedChecksum gathers triples of strings and sorts them before digesting,
 * so the order in which they were added does not matter.
 */
#include "mechanical/core/checksum.h"

#include <numerion/hq.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace mech {
namespace {

static_assert(std::endian::native == std::endian::little, "words and values are digested as they lie in memory");

constexpr int kSteps = 64;
constexpr int kStepsPerRound = 16;
// One row per round; the column is the step modulo 4.
constexpr int kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

/// The constant of step i is the integer part of 2^32 |sin(i + 1)|.
const std::array<std::uint32_t, kSteps>& stepConstants() {
  static const auto kConstants = [] {
    std::array<std::uint32_t, kSteps> constants = {};
    for (int i = 0; i < kSteps; ++i) {
      // For step 0, sin(1) is about 0.841471, which gives 3614090360.
      constants[i] = static_cast<std::uint32_t>(std::ldexp(std::abs(std::sin(i + 1.0)), 32));
    }
    return constants;
  }();
  return kConstants;
}

/// The round's function of three state words, plus the word of the block that the step takes.
std::uint32_t mix(int step, std::uint32_t b, std::uint32_t c, std::uint32_t d, const std::uint32_t* words) {
  switch (step / kStepsPerRound) {
    case 0: return ((b & c) | (~b & d)) + words[step];
    // Each later round takes all 16 words in another order: step 16 takes word 1 and step 17 word
    // 6.
    case 1: return ((b & d) | (c & ~d)) + words[(5 * step + 1) % kStepsPerRound];
    case 2: return (b ^ c ^ d) + words[(3 * step + 5) % kStepsPerRound];
    default: return (c ^ (b | ~d)) + words[7 * step % kStepsPerRound];
  }
}

void printDigest(const Digest& digest) { hqPrintf("(%u, %u, %u, %u)\n", digest[0], digest[1], digest[2], digest[3]); }

// std::string would compare bytes as unsigned. Here a byte of 0xE9 counts as -23 and sorts before
// "A", and the order decides the digest.
bool lessAsSignedBytes(const std::string& a, const std::string& b) {
  const auto asSigned = [](char c) { return static_cast<signed char>(c); };
  return std::ranges::lexicographical_compare(a, b, {}, asSigned, asSigned);
}

}  // namespace

void Checksum::update(const void* begin, const void* end) {
  for (const auto* byte = static_cast<const std::uint8_t*>(begin); byte != end; ++byte) {
    // fLength counts every byte ever added, so its remainder is the next free place in the block.
    fBlock[fLength++ % kBlockSize] = *byte;
    if (fLength % kBlockSize == 0) {
      transformBlock();
    }
  }
}

void Checksum::transformBlock() {
  std::uint32_t words[kStepsPerRound];
  std::memcpy(words, fBlock.data(), kBlockSize);
  const auto& constants = stepConstants();

  Digest state = fState;
  for (int step = 0; step < kSteps; ++step) {
    const auto [a, b, c, d] = state;
    const std::uint32_t sum = a + mix(step, b, c, d, words) + constants[step];
    state = {d, b + std::rotl(sum, kShifts[step / kStepsPerRound][step % 4]), b, c};
  }
  for (std::size_t i = 0; i < state.size(); ++i) {
    fState[i] += state[i];
  }
}

const Digest& Checksum::digest() {
  if (!fDigest) {
    // One bit, zeros, and the length in bits, which ends a block.
    const std::uint64_t bits = fLength * 8;
    // The length had to be taken first, because update counts the padding too.
    update(std::uint8_t{0x80});
    // A 3-byte message gets the 0x80 byte and 52 zeros to reach 56, and the 8 length bytes fill
    // the block of 64. If 56 is already passed, the zeros run on into another block.
    while (fLength % kBlockSize != kBlockSize - sizeof bits) {
      update(std::uint8_t{0});
    }
    update(bits);
    // Padding has altered the state, so later calls must return this stored result.
    fDigest = fState;
  }
  return *fDigest;
}

void Checksum::print() { printDigest(digest()); }

void SortedChecksum::add(std::string first, std::string second, std::string third) {
  fEntries.push_back({std::move(first), std::move(second), std::move(third)});
}

const Digest& SortedChecksum::digest() {
  std::ranges::sort(fEntries, [](const auto& a, const auto& b) {
    return std::ranges::lexicographical_compare(a, b, lessAsSignedBytes);
  });
  Checksum checksum;
  for (const auto& entry : fEntries) {
    for (const std::string& text : entry) {
      checksum.update(text);
    }
  }
  // The next digest covers only entries added from here on.
  fEntries.clear();
  fDigest = checksum.digest();
  return fDigest;
}

// With no entries waiting, the last digest is shown; calling digest() would replace it with that
// of an empty list.
void SortedChecksum::print() { printDigest(fEntries.empty() ? fDigest : digest()); }

}  // namespace mech
