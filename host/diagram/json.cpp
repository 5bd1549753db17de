#include "host/diagram/json.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "host/diagram/error.h"

namespace host {
namespace {

constexpr std::size_t kMaxDepth = 32;

/// Builds the document from the parser's events. The library's own builder searches an object at every insertion,
/// which is quadratic in the number of blocks, and lets a repeated key replace the earlier one.
class DocumentBuilder final : public nlohmann::json_sax<Json> {
 public:
  DocumentBuilder(std::string_view text, const std::string& source) : text_(text), source_(source), open_(1) {}

  Json take() { return std::move(open_.front().values.front()); }

  bool null() override { return add(nullptr); }
  bool boolean(bool value) override { return add(value); }
  bool number_integer(number_integer_t value) override { return add(value); }
  bool number_unsigned(number_unsigned_t value) override { return add(value); }
  bool number_float(number_float_t value, const string_t& /*text*/) override { return add(value); }
  bool string(string_t& value) override {
    requireNoNull(value);
    return add(value);
  }
  bool binary(binary_t& /*value*/) override { return false; }

  bool start_array(std::size_t /*count*/) override { return open(); }
  bool end_array() override { return add(std::move(close().values)); }

  bool start_object(std::size_t /*count*/) override { return open(); }
  bool key(string_t& name) override {
    requireNoNull(name);
    open_.back().keys.push_back(name);
    return true;
  }
  bool end_object() override {
    Container members = close();
    requireDistinct(members.keys);
    Json::object_t object;
    object.reserve(members.keys.size());
    for (std::size_t i = 0; i < members.keys.size(); ++i) {
      object.emplace_back(std::move(members.keys[i]), std::move(members.values[i]));
    }
    return add(std::move(object));
  }

  bool parse_error(std::size_t position, const std::string& /*token*/, const Json::exception& error) override {
    // The library's text opens with the name of the exception in brackets, and gives line and column for bad syntax
    // but not for a number that overflows.
    const std::string text = error.what();
    const bool located = text.find("at line") != std::string::npos;
    throw Error(source_ + ": " + text.substr(text.find("] ") + 2) + (located ? "" : " at " + placeOf(position)));
  }

 private:
  /// A list or an object whose end has not been read yet.
  struct Container {
    std::vector<std::string> keys;
    Json::array_t values;
  };

  /// "line 2, column 14" for the character before `position`, counted as the library counts them.
  std::string placeOf(std::size_t position) const {
    const std::string_view read = text_.substr(0, position);
    const std::size_t lineStart = read.rfind('\n') + 1;  // 0 on the first line
    return "line " + std::to_string(std::ranges::count(read, '\n') + 1) + ", column " +
           std::to_string(read.size() - lineStart);
  }

  bool add(Json value) {
    open_.back().values.push_back(std::move(value));
    return true;
  }

  bool open() {
    if (open_.size() > kMaxDepth) {
      refuse("values are nested too deeply");
    }
    open_.emplace_back();
    return true;
  }

  Container close() {
    Container container = std::move(open_.back());
    open_.pop_back();
    return container;
  }

  /// Texts reach the plug-ins as C strings.
  void requireNoNull(const std::string& text) const {
    if (text.find('\0') != std::string::npos) {
      refuse("a text holds a null character");
    }
  }

  void requireDistinct(const std::vector<std::string>& keys) const {
    std::vector<std::string_view> sorted(keys.begin(), keys.end());
    std::ranges::sort(sorted);
    if (const auto repeated = std::ranges::adjacent_find(sorted); repeated != sorted.end()) {
      refuse("repeated key " + inQuotes(*repeated));
    }
  }

  /// Names the keys that lead to the place being read.
  [[noreturn]] void refuse(const std::string& reason) const {
    std::string place = source_;
    for (const Container& container : open_) {
      if (!container.keys.empty()) {
        place += ": " + inQuotes(container.keys.back());
      }
    }
    throw Error(place + ": " + reason);
  }

  std::string_view text_;
  const std::string& source_;
  std::vector<Container> open_;  ///< innermost last; the first receives the whole document
};

}  // namespace

Json parseJson(std::string_view text, const std::string& source) {
  DocumentBuilder builder(text, source);
  Json::sax_parse(text, &builder);
  return builder.take();
}

std::string jsonLine(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace host
