#include "mechanical/core/text.h"

namespace mech {

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') {
      c += 'a' - 'A';
    }
  }
  return lower;
}

std::string join(std::span<const std::string> texts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    joined.append(i > 0 ? separator : "").append(texts[i]);
  }
  return joined;
}

}  // namespace mech
