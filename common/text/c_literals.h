// Values as C source text. Header-only, because the host's code emitter writes them too.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace common {

/// A double constant that reads back exactly, whatever the locale: "2.0", "0.50000000000000000000", "3e-21".
inline std::string cNumber(double value) {
  if (!std::isfinite(value)) {
    return std::isnan(value) ? "NAN" : value > 0 ? "INFINITY" : "-INFINITY";
  }
  std::array<char, 128> buffer = {};
  char* const begin = buffer.data();
  char* const limit = begin + buffer.size() - 1;

  // Fixed notation, unless it is too long or loses digits.
  const auto fixed = std::to_chars(begin, limit, value, std::chars_format::fixed, value == std::round(value) ? 1 : 20);
  if (fixed.ec == std::errc()) {
    double readBack = 0;
    std::from_chars(begin, fixed.ptr, readBack);
    if (readBack == value) {
      return {begin, fixed.ptr};
    }
  }
  return {begin, std::to_chars(begin, limit, value, std::chars_format::general, 17).ptr};
}

/// A string literal, with its quotes, that holds exactly `text`.
inline std::string cString(std::string_view text) {
  std::string literal = "\"";
  for (const unsigned char c : text) {
    // A second question mark could start a trigraph.
    if (c == '\\' || c == '"' || (c == '?' && literal.back() == '?')) {
      literal += '\\';
    }
    if (c < ' ' || c > '~') {
      literal +=
          {'\\', static_cast<char>('0' + c / 64), static_cast<char>('0' + c / 8 % 8), static_cast<char>('0' + c % 8)};
    } else {
      literal += static_cast<char>(c);
    }
  }
  return literal + '"';
}

/// `text` on one line, safe inside a comment: it neither opens nor closes one, and holds no trigraph.
inline std::string cCommentText(std::string_view text) {
  std::string safe;
  char previous = ' ';
  for (const char c : text) {
    if ((previous == '*' && c == '/') || (previous == '/' && c == '*') || (previous == '?' && c == '?')) {
      safe += ' ';
    }
    safe += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
    previous = c;
  }
  return safe;
}

}  // namespace common
