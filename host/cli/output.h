#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

/// Where a command's results go: a file or standard output. Every failure is thrown as an Error.
/// The file is created by the first write, so a command that is refused before leaves an existing one as it was.
class Output {
 public:
  explicit Output(std::optional<std::string> path = std::nullopt) : path_(std::move(path)) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  /// Keeps what was written, also when the command fails.
  ~Output() { release(); }

  void write(std::string_view text);
  /// Makes sure that all has arrived. The file exists afterwards even if nothing was written.
  void close();

 private:
  bool release();
  [[noreturn]] void fail() const;

  std::optional<std::string> path_;
  std::FILE* file_ = nullptr;
};

/// A table of numbers below a header. Each number reads back exactly.
class CsvWriter {
 public:
  CsvWriter(Output& output, std::span<const std::string> header);

  void writeRow(std::span<const double> row);

 private:
  void endLine();

  Output& output_;
  std::string line_;
};

}  // namespace host
