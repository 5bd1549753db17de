// Values as C source text. Header-only, because the host's code emitter writes them too.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace common {

/// A double constant of up to 17 digits, which reads back exactly whatever the locale: "2.0", "0.5", "1e+22", "NAN".
inline std::string cShortNumber(double value) {
  if (!std::isfinite(value)) {
    return std::isnan(value) ? "NAN" : value > 0 ? "INFINITY" : "-INFINITY";
  }
  std::array<char, 32> buffer = {};
  const std::string text(
      buffer.data(),
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::general, 17).ptr);
  return text.find_first_of(".e") == std::string::npos ? text + ".0" : text;
}

/// A double constant with one decimal if it is whole, else twenty. Where that loses digits, or takes more than 127
/// characters, it is the short form.
inline std::string cNumber(double value) {
  std::array<char, 127> buffer = {};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                          value == std::round(value) ? 1 : 20);
  double readBack = 0;
  const bool exact = std::isfinite(value) && error == std::errc() &&
                     std::from_chars(buffer.data(), end, readBack).ec == std::errc() && readBack == value;
  return exact ? std::string(buffer.data(), end) : cShortNumber(value);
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
