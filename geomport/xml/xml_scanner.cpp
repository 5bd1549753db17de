#include "geomport/xml/xml_scanner.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <locale>
#include <sstream>

namespace geomport {
namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF";
constexpr std::string_view kIntegerSuffixes = "uUlL";
constexpr std::string_view kRealSuffixes = "fFlL";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_character(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || is_digit(c); }

bool has_one_of(std::string_view text, size_t position, std::string_view set) {
  return position < text.size() && set.find(text[position]) != std::string_view::npos;
}

/// The end of the run of characters from `set` that starts at `position`.
size_t end_of_run(std::string_view text, size_t position, std::string_view set) {
  return std::min(text.find_first_not_of(set, position), text.size());
}

/// The end of the exponent that starts at `position`; `position` itself when none does.
size_t end_of_exponent(std::string_view text, size_t position) {
  if (!has_one_of(text, position, "eE")) return position;
  const size_t digits = position + (has_one_of(text, position + 1, "+-") ? 2 : 1);
  return has_one_of(text, digits, kDigits) ? end_of_run(text, digits, kDigits) : position;
}

/// Infinity on overflow and 0 on underflow.
double to_real(std::string_view literal) {
  double value = 0;
  if (std::from_chars(literal.data(), literal.data() + literal.size(), value).ec == std::errc()) return value;

  // A stream tells the two apart: it gives the largest value for one and next to nothing for the other.
  std::istringstream stream{std::string(literal)};
  stream.imbue(std::locale::classic());
  stream >> value;
  return value > 1 ? std::numeric_limits<double>::infinity() : 0;
}

/// Stops at the first character that is no digit of the base. Beyond 32 bits a decimal literal becomes a real, and any
/// other saturates.
xml_data to_integer(std::string_view digits, int base) {
  std::int32_t value = 0;
  if (std::from_chars(digits.data(), digits.data() + digits.size(), value, base).ec == std::errc()) return value;
  if (base == 10) return to_real(digits);
  return std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::optional<size_t> string_contents_length(std::string_view text) {
  for (size_t i = 0; i < text.size(); i += text[i] == '\\' ? 2 : 1) {
    if (text[i] == '"') return i;
  }
  return std::nullopt;
}

xml_token xml_scanner::next() {
  // Where two of these match, the earlier one's match is the longer.
  constexpr decltype(&xml_scanner::scan_name) kRules[] = {&xml_scanner::scan_string, &xml_scanner::scan_name,
                                                          &xml_scanner::scan_real, &xml_scanner::scan_integer,
                                                          &xml_scanner::scan_punctuation};
  while (true) {
    take(end_of_run(rest_, 0, " \n"));
    if (rest_.empty()) return {};
    if (!take(declaration_length()).empty()) continue;
    for (const auto rule : kRules) {
      if (std::optional<xml_token> token = (this->*rule)()) return std::move(*token);
    }
    take(1);
  }
}

size_t xml_scanner::declaration_length() {
  if (!rest_.starts_with("<!") && !rest_.starts_with("<?")) return 0;
  if (!line_.data() || line_.data() + line_.size() < rest_.data()) start_line();
  const size_t line_length = line_.data() + line_.size() - rest_.data();
  // The offset from here of the last mark of the line, when it lies at or beyond `first`.
  const auto last = [&](const char* mark, size_t first) {
    return mark && mark >= rest_.data() + first ? std::optional<size_t>(mark - rest_.data()) : std::nullopt;
  };

  // A comment ends at its first closing mark, any other declaration at the last one of the line.
  if (rest_.starts_with("<!--") && last(last_comment_close_, 4)) {
    return rest_.substr(0, line_length).find("-->", 4) + 3;
  }
  if (rest_.starts_with("<!")) {
    const std::optional<size_t> close = last(last_close_, 2);
    return close ? *close + 1 : 0;
  }
  const std::optional<size_t> close = last(last_declaration_close_, 2);
  return close ? *close + 2 : 0;
}

void xml_scanner::start_line() {
  line_ = rest_.substr(0, rest_.find('\n'));
  const auto last = [&](std::string_view mark) {
    const size_t found = line_.rfind(mark);
    return found == std::string_view::npos ? nullptr : line_.data() + found;
  };
  last_close_ = last(">");
  last_declaration_close_ = last("?>");
  last_comment_close_ = last("-->");
}

std::optional<xml_token> xml_scanner::scan_string() {
  const std::string_view opening = rest_.starts_with('L') ? "L\"" : "\"";
  if (!has_closing_quote_ || !rest_.starts_with(opening)) return std::nullopt;
  const std::optional<size_t> length = string_contents_length(rest_.substr(opening.size()));
  has_closing_quote_ = length.has_value();
  if (!length) return std::nullopt;
  return xml_token{token_code::STRING, std::string(take(opening.size() + *length + 1).substr(opening.size(), *length))};
}

std::optional<xml_token> xml_scanner::scan_name() {
  if (is_digit(rest_.front()) || !is_name_character(rest_.front())) return std::nullopt;
  const size_t length = std::ranges::find_if_not(rest_, is_name_character) - rest_.begin();
  return xml_token{token_code::NAME, std::string(take(length))};
}

std::optional<xml_token> xml_scanner::scan_real() {
  const size_t whole_end = end_of_run(rest_, 0, kDigits);
  const size_t mantissa_end = has_one_of(rest_, whole_end, ".") ? end_of_run(rest_, whole_end + 1, kDigits) : whole_end;
  const bool has_digits = whole_end > 0 || mantissa_end > 1;
  const size_t end = end_of_exponent(rest_, mantissa_end);
  if (!has_digits || end == whole_end) return std::nullopt;

  const double value = to_real(take(end));
  if (has_one_of(rest_, 0, kRealSuffixes)) take(1);
  return xml_token{token_code::NUMBER, value};
}

std::optional<xml_token> xml_scanner::scan_integer() {
  if (!is_digit(rest_.front())) return std::nullopt;
  int base = rest_.front() == '0' ? 8 : 10;
  if (base == 8 && has_one_of(rest_, 1, "xX") && has_one_of(rest_, 2, kHexDigits)) {
    base = 16;
    take(2);
  }
  const std::string_view digits = take(end_of_run(rest_, 0, base == 16 ? kHexDigits : kDigits));
  take(end_of_run(rest_, 0, kIntegerSuffixes));
  return xml_token{token_code::NUMBER, to_integer(digits, base)};
}

std::optional<xml_token> xml_scanner::scan_punctuation() {
  if (rest_.starts_with("</")) {
    take(2);
    return xml_token{token_code::END_TAG_OPEN};
  }
  if (!has_one_of(rest_, 0, "<>=,-")) return std::nullopt;
  const char mark = take(1).front();
  return xml_token{mark == '<' ? token_code::TAG_OPEN : static_cast<token_code>(mark)};
}

std::string_view xml_scanner::take(size_t length) {
  const std::string_view taken = rest_.substr(0, length);
  rest_.remove_prefix(length);
  return taken;
}

}  // namespace geomport
