#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace host {

using Json = nlohmann::ordered_json;

/// Reads a document in time linear in its length. Throws an Error that begins with `source` for malformed text and
/// for a key that is repeated within an object.
Json parseJson(std::string_view text, const std::string& source);

/// The document on one line. Bytes that are not UTF-8 are replaced.
std::string jsonLine(const Json& value);

}  // namespace host
