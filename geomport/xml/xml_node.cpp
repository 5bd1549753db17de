/*
 * Prints an element tree as indented text, and turns its values into literals that the scanner
 * reads back. Compound elements put each child on lines of its own, while a terminal element stays
 * on one line with its values parted by commas.
 */
#include "geomport/xml/xml_node.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace geomport {
namespace {

/// As "%g" prints it, with as few digits from six up as tell the value apart.
std::string printed(double value) {
  std::array<char, 32> buffer{};
  char* const begin = buffer.data();
  char* end = begin;
  // For example, 0.1 is exact at six digits, but 1234567 would become 1.23457e+06, so it takes a
  // seventh. Seventeen digits are enough for any finite double.
  for (int precision = 6; precision <= std::numeric_limits<double>::max_digits10; ++precision) {
    end = std::to_chars(begin, begin + buffer.size(), value, std::chars_format::general, precision).ptr;
    double read_back = 0;
    std::from_chars(begin, end, read_back);
    if (read_back == value) break;
  }

  // Digits alone read back as a 32-bit integer, which has no -0.
  std::string text(begin, end);
  const bool looks_like_integer = text.find_first_of(".e") == std::string::npos;
  const bool is_negative_zero = value == 0 && std::signbit(value);
  // So -0.0 becomes "-0.0" and 2147483648 becomes "2147483648.0", while 5.0 stays "5": it is read
  // as an integer, and xml_data_as_double makes it a real again.
  if (looks_like_integer && (is_negative_zero || std::abs(value) > std::numeric_limits<std::int32_t>::max())) {
    text += ".0";
  }
  return text;
}

std::string printed(std::int32_t value) { return std::to_string(value); }

std::string printed(const std::string& value) { return '"' + value + '"'; }

}  // namespace

double xml_data_as_double(const xml_data& value) {
  if (const auto* integer = std::get_if<std::int32_t>(&value)) return *integer;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  return 0;
}

void xml_node::print(int depth, std::string& text, int indent) const {
  text.append(depth * indent, ' ').append("<").append(tag);
  if (ref != 0) text.append(" ref = \"").append(printed(ref)).append("\"");
  text += '>';

  for (const xml_data& value : values) {
    if (&value != values.data()) text += ',';
    text += std::visit([](const auto& held) { return printed(held); }, value);
  }
  if (is_compound()) {
    text += '\n';
    for (const xml_node& child : children) child.print(depth + 1, text, indent);
    text.append(depth * indent, ' ');
  }
  text.append("</").append(tag).append(">\n");
}

}  // namespace geomport
