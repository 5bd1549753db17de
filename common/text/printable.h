// Text as a terminal may show it. Header-only, because the host's messages and its outlines use it alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace common {

namespace detail {

/// The lead bytes of well-formed UTF-8 characters of two bytes or more, with the range that the second byte must lie
/// in: narrower after some leads, which rules out overlong forms, surrogates and values beyond U+10FFFF.
struct Utf8Lead {
  unsigned char first = 0;
  unsigned char last = 0;
  std::size_t length = 0;
  unsigned char secondLow = 0;
  unsigned char secondHigh = 0;
};
inline constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F}};

/// The length of the well-formed UTF-8 character of two bytes or more that `text` begins with; 0 when there is none.
inline std::size_t multibyteLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (const Utf8Lead& lead : kUtf8Leads) {
    if (byte(0) < lead.first || byte(0) > lead.last) continue;
    if (text.size() < lead.length || byte(1) < lead.secondLow || byte(1) > lead.secondHigh) return 0;
    for (std::size_t i = 2; i < lead.length; ++i) {
      if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return lead.length;
  }
  return 0;
}

inline void appendEscaped(std::string& printed, unsigned char byte) {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  switch (byte) {
    case '\n': printed += "\\n"; break;
    case '\r': printed += "\\r"; break;
    case '\t': printed += "\\t"; break;
    default: printed.append("\\x").append(1, kHexDigits[byte >> 4]).append(1, kHexDigits[byte & 0xF]);
  }
}

}  // namespace detail

/// `text` as a terminal may show it: a control character (C0, DEL or C1), or a byte that belongs to no well-formed
/// UTF-8 character, is escaped, as `\n`, `\r`, `\t` or `\xHH` for each of its bytes. A stray byte could be taken for a
/// C1 control by a terminal that reads bytes as characters. Backslashes stay as they are.
inline std::string printable(std::string_view text) {
  const auto plain = [](char c) { return c >= ' ' && c < '\x7F'; };
  if (std::ranges::all_of(text, plain)) return std::string(text);

  std::string printed;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t length = byte < 0x80 ? 1 : detail::multibyteLength(text.substr(i));
    const bool isC1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
    const bool shown = length == 1 ? plain(text[i]) : length > 1 && !isC1;
    const std::string_view character = text.substr(i, std::max<std::size_t>(length, 1));
    if (shown) {
      printed.append(character);
    } else {
      for (const char part : character) detail::appendEscaped(printed, static_cast<unsigned char>(part));
    }
    i += character.size();
  }
  return printed;
}

/// A message as a terminal may show it: each of its lines `printable`, while the line ends of its own text stay. Names
/// that it quotes are best made `printable` whole first.
inline std::string printableLines(std::string_view text) {
  std::string printed;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    printed += printable(text.substr(start, end - start));
    if (end == std::string_view::npos) return printed;
    printed += '\n';
    start = end + 1;
  }
}

}  // namespace common
