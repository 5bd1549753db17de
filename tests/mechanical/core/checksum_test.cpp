/*
 * Compares digests with published values for each way of cutting a text in two, and checks that
 * the sorted variant equals a plain checksum fed the same entries in order.
 */
#include "mechanical/core/checksum.h"

#include <gtest/gtest.h>

#include <bit>

namespace mech {
namespace {

std::string hex(const Digest& digest) {
  std::string text;
  // The cast compiles only while a digest is exactly 16 bytes.
  for (const std::uint8_t byte : std::bit_cast<std::array<std::uint8_t, 16>>(digest)) {
    text += {"0123456789abcdef"[byte / 16], "0123456789abcdef"[byte % 16]};
  }
  return text;
}

TEST(Checksum, GivesThePublishedDigestsHoweverTheInputIsSplit) {
  const std::pair<std::string_view, const char*> vectors[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, expected] : vectors) {
    for (std::size_t split = 0; split <= text.size(); ++split) {
      Checksum checksum;
      checksum.update(text.substr(0, split));
      checksum.update(text.substr(split));
      EXPECT_EQ(hex(checksum.digest()), expected);
      // Reading the digest closes the checksum: later input is ignored.
      checksum.update("too late");
      EXPECT_EQ(hex(checksum.digest()), expected);
    }
  }
}

TEST(SortedChecksum, DigestsItsEntriesInSignedByteOrder) {
  SortedChecksum sorted;
  sorted.add("b", "2", "x");
  sorted.add("b", "1", "y");
  sorted.add("\xe4", "3", "z");
  Checksum plain;
  // The literal is split because the hex escape would otherwise swallow the digit 3. As a signed
  // byte, e4 is -28, before "b" at 98.
  plain.update(
      "\xe4"
      "3zb1yb2x");
  EXPECT_EQ(sorted.digest(), plain.digest());
  // The first reading emptied the collection.
  EXPECT_EQ(sorted.digest(), Checksum().digest());
}

}  // namespace
}  // namespace mech
