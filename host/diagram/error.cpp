/*
 * Builds the texts in which failures are shown. An Error joins the descriptions of its entries
 * into what() and keeps the entries too, so that printableText can make each one printable by
 * itself.
 */
#include "host/diagram/error.h"

#include "common/text/printable.h"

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

// The base class is initialised before the member, so describeAll reads the entries before they
// are moved away.
Error::Error(std::vector<WBError> entries) : std::runtime_error(describeAll(entries)), entries_(std::move(entries)) {}

std::string describe(const WBError& error) {
  std::string text = error.message;
  for (const std::string& block : error.blocks) {
    text += "\n  " + block;
  }
  return text;
}

std::string printableDescription(const WBError& error) {
  // Works on a copy, cleaned before describe joins the parts, so the line breaks and indents that
  // describe adds are not touched.
  WBError shown = error;
  shown.message = common::printableLines(shown.message);
  for (std::string& block : shown.blocks) {
    block = common::printable(block);
  }
  return describe(shown);
}

std::string printableText(const std::exception& failure) {
  const auto* error = dynamic_cast<const Error*>(&failure);
  if (error == nullptr) {
    return common::printableLines(failure.what());
  }
  std::string text;
  for (const WBError& entry : error->entries()) {
    text += (text.empty() ? "" : "\n") + printableDescription(entry);
  }
  return text;
}

std::string inQuotes(std::string_view word) { return '"' + std::string(word) + '"'; }

}  // namespace host
