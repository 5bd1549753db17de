#include "host/diagram/error.h"

namespace host {
namespace {

std::string describeAll(const std::vector<WBError>& entries) {
  std::string text;
  for (const WBError& entry : entries) {
    text += (text.empty() ? "" : "\n") + describe(entry);
  }
  return text;
}

}  // namespace

Error::Error(std::string message, std::vector<std::string> blocks)
    : Error(std::vector<WBError>{{.message = std::move(message), .blocks = std::move(blocks)}}) {}

Error::Error(std::vector<WBError> entries) : std::runtime_error(describeAll(entries)), entries_(std::move(entries)) {}

std::string describe(const WBError& error) {
  std::string text = error.message;
  for (const std::string& block : error.blocks) {
    text += "\n  " + block;
  }
  return text;
}

std::string inQuotes(std::string_view word) { return '"' + std::string(word) + '"'; }

}  // namespace host
