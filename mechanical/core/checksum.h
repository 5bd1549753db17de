// Digests by which an unchanged machine is recognised between compiles.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mech {

/// The sixteen bytes of an MD5 digest, as little-endian words.
using Digest = std::array<std::uint32_t, 4>;

/// The MD5 digest (RFC 1321) of a stream of bytes.
class Checksum {
 public:
  void update(const void* begin, const void* end);

  /// Feeds the characters, without terminator or length.
  void update(std::string_view text) { update(text.data(), text.data() + text.size()); }
  void update(std::span<const double> values) { update(values.data(), values.data() + values.size()); }

  /// Feeds the bytes of one number or flag.
  template <class Number>
    requires std::is_arithmetic_v<Number>
  void update(Number value) {
    update(&value, &value + 1);
  }

  /// Ends the stream: later calls give the same digest, whatever is fed meanwhile.
  const Digest& digest();
  void print();

 private:
  static constexpr std::size_t kBlockSize = 64;

  void transformBlock();

  Digest fState = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::uint64_t fLength = 0;
  std::array<std::uint8_t, kBlockSize> fBlock = {};
  std::optional<Digest> fDigest;
};

/// The digest of a collection of text triples, whatever the order in which they were added.
class SortedChecksum {
 public:
  void add(std::string first, std::string second, std::string third);

  /// Digests the entries in sorted order, and empties the collection.
  const Digest& digest();
  /// Digests first only if entries are pending.
  void print();

 private:
  std::vector<std::array<std::string, 3>> fEntries;
  Digest fDigest = {};
};

}  // namespace mech
