/*
 * Builds the element tree by recursive descent with one token of lookahead. The stream is first
 * read whole into a string, from which the scanner cuts tokens on demand. Each parsing method
 * consumes the tokens of its own construct and leaves the next one in the lookahead. A mismatch at
 * any depth throws syntax_error, which ends the parse with no tree at all.
 */
#include "geomport/xml/xml_parser.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "geomport/xml/xml_scanner.h"

namespace geomport {
namespace {

struct syntax_error : std::exception {};

/// The decimal number that the text begins with, saturated; 0 when there is none.
std::int32_t to_ref(const std::string& text) {
  using limits = std::numeric_limits<std::int32_t>;
  return std::clamp<long long>(std::strtoll(text.c_str(), nullptr, 10), limits::min(), limits::max());
}

class xml_parser {
 public:
  explicit xml_parser(std::string_view text) : scanner_(text), lookahead_(scanner_.next()) {}

  xml_node parse_document() {
    xml_node root;
    parse_element(root, 1);
    expect(END_OF_INPUT);
    return root;
  }

 private:
  using enum token_code;

  void parse_element(xml_node& node, int depth) {
    if (depth > kMaxDepth) throw syntax_error();
    parse_start_tag(node);
    // The token after the start tag settles the kind of the element. Children and values cannot
    // mix: in <a>1<b> the end tag is expected after the 1, and "<" fails.
    if (sees(TAG_OPEN)) {
      while (sees(TAG_OPEN)) parse_element(node.children.emplace_back(), depth + 1);
    } else if (!sees(END_TAG_OPEN)) {
      parse_values(node);
    }
    parse_end_tag();
  }

  void parse_start_tag(xml_node& node) {
    expect(TAG_OPEN);
    node.tag = std::get<std::string>(expect(NAME));
    std::optional<std::int32_t> ref;
    while (!accept(TAG_CLOSE)) {
      const auto name = std::get<std::string>(expect(NAME));
      expect(EQUALS);
      const auto value = std::get<std::string>(expect(STRING));
      // The optional tells a first "ref" of 0 from none, so ref="0" ref="7" gives 0.
      if (name == "ref" && !ref) ref = to_ref(value);
    }
    node.ref = ref.value_or(0);
  }

  void parse_end_tag() {
    for (const token_code code : {END_TAG_OPEN, NAME, TAG_CLOSE}) expect(code);
  }

  void parse_values(xml_node& node) {
    do {
      node.values.push_back(parse_value());
    } while (accept(COMMA));
  }

  xml_data parse_value() {
    if (sees(STRING)) return expect(STRING);
    if (!accept(MINUS)) return expect(NUMBER);
    const xml_data magnitude = expect(NUMBER);
    // This cannot overflow: the scanner gives no negative integers, and 2147483648 already arrives
    // as a real, so -2147483648 is read as a real too.
    if (const auto* integer = std::get_if<std::int32_t>(&magnitude)) return -*integer;
    return -std::get<double>(magnitude);
  }

  bool sees(token_code code) const { return lookahead_.code == code; }

  bool accept(token_code code) {
    if (!sees(code)) return false;
    lookahead_ = scanner_.next();
    return true;
  }

  xml_data expect(token_code code) {
    // The value must be moved out first, because accept() overwrites the lookahead with the next
    // token.
    xml_data value = std::exchange(lookahead_.value, {});
    if (!accept(code)) throw syntax_error();
    return value;
  }

  // Must stay declared before the lookahead, which the constructor fills from it.
  xml_scanner scanner_;
  xml_token lookahead_;
};

/// All that the stream holds. A stream that cannot be read holds nothing.
std::string read_input(std::istream& stream) {
  constexpr std::size_t kFirstSize = 16384;
  constexpr std::streamsize kChunkSize = 8192;
  std::string input;
  input.reserve(kFirstSize);
  std::array<char, kChunkSize> chunk{};
  // The last, short chunk fails the read but still counts: 20000 bytes come as 8192, 8192 and
  // 3616, and the next read gets none.
  while (stream.read(chunk.data(), kChunkSize) || stream.gcount() > 0) {
    input.append(chunk.data(), static_cast<std::size_t>(stream.gcount()));
  }
  return input;
}

}  // namespace

std::optional<xml_node> xml_parse_stream(std::istream& stream) {
  try {
    const std::string input = read_input(stream);
    return xml_parser(input).parse_document();
  } catch (const syntax_error&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    // The scanner holds all of the input, and each token's text, at once.
    std::cerr << "geomport: not enough memory to read the XML document\n";
    return std::nullopt;
  }
}

}  // namespace geomport
