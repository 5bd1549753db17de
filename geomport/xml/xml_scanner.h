#pragma once

#include <optional>
#include <string_view>

#include "geomport/xml/xml_node.h"

namespace geomport {

enum class token_code {
  END_OF_INPUT = 0,
  COMMA = ',',
  MINUS = '-',
  EQUALS = '=',
  TAG_CLOSE = '>',
  TAG_OPEN = 258,      ///< "<"
  END_TAG_OPEN = 259,  ///< "</"
  NAME = 260,
  NUMBER = 261,
  STRING = 262,
};

struct xml_token {
  token_code code = token_code::END_OF_INPUT;
  /// Of a name, a number or a string.
  xml_data value;
};

/// The length of the string's contents that `text` begins with: up to the first double quote that no backslash
/// escapes. None when there is no such quote.
std::optional<size_t> string_contents_length(std::string_view text);

/// Cuts a text into tokens, always the longest that fits. Numbers and strings are written as in C, but backslashes stay
/// in a string's value. Declarations and comments within one line are skipped, and so is every character that begins no
/// token.
class xml_scanner {
 public:
  explicit xml_scanner(std::string_view text) : rest_(text) {}

  xml_token next();

 private:
  /// The length of the declaration or comment that comes next; 0 when none does.
  size_t declaration_length();
  std::optional<xml_token> scan_string();
  std::optional<xml_token> scan_name();
  std::optional<xml_token> scan_real();
  std::optional<xml_token> scan_integer();
  std::optional<xml_token> scan_punctuation();
  std::string_view take(size_t length);
  /// Takes the line that begins here as the one whose marks are known.
  void start_line();

  std::string_view rest_;
  // These spare the scanner from searching the rest of a line, or of the text, again and again: a hostile line may
  // hold a great many declarations that never close.
  std::string_view line_;
  const char* last_close_ = nullptr;              ///< The line's last ">".
  const char* last_declaration_close_ = nullptr;  ///< The line's last "?>".
  const char* last_comment_close_ = nullptr;      ///< The line's last "-->".
  bool has_closing_quote_ = true;
};

}  // namespace geomport
