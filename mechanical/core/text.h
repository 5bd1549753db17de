#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mech {

/// Folds A to Z only, whatever the locale.
std::string lowerCase(std::string_view text);

std::string join(std::span<const std::string> texts, std::string_view separator);

}  // namespace mech
