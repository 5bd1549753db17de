#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <wirebench/errors.h>

namespace host {

/// A refused input or a failed run: one or more messages, each with the blocks that it names.
class Error : public std::runtime_error {
 public:
  explicit Error(std::string message, std::vector<std::string> blocks = {});
  explicit Error(std::vector<WBError> entries);

  const std::vector<WBError>& entries() const { return entries_; }

 private:
  std::vector<WBError> entries_;
};

/// The message, and below it the path of each block, indented.
std::string describe(const WBError& error);
/// As `describe`, with the message's lines and each path as a terminal may show them: names may hold control
/// characters.
std::string printableDescription(const WBError& error);
/// What a failure says, shown so: each of an Error's entries, or the text of any other exception.
std::string printableText(const std::exception& failure);

/// The word between double quotes, as messages show it.
std::string inQuotes(std::string_view word);

}  // namespace host
