#pragma once

#include <numerion/hq.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

/// Where a command's results go: a file or standard output. Every failure is thrown as an Error.
/// The file takes the place of an existing one only once it is complete, so a command that is refused before the
/// first write, or whose outputs cannot all be written, leaves an existing file as it was.
class Output {
 public:
  explicit Output(std::optional<std::string> path = std::nullopt) : path_(std::move(path)) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  /// Keeps what was written, also when the command fails, unless a write of some output failed.
  ~Output();

  void write(std::string_view text);
  /// Makes sure that all has arrived. The file exists afterwards even if nothing was written.
  void close();

 private:
  [[noreturn]] void fail();

  std::optional<std::string> path_;
  HqFileWriter file_;
  std::optional<std::string> failure_;  ///< the message of the first failure
};

/// Whether two paths name one file: the same file where they exist, the same place where neither does. A device such
/// as a terminal is no file here, since writes to it do not take one another's place.
bool sameFile(const std::string& path, const std::string& other);
/// Whether a path names the file or pipe that a stream such as standard output writes.
bool writesStream(const std::string& path, int descriptor);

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

/// Notes the descriptors that the program was started with, and opens the null device on each of standard input, output
/// and error that it was started without, so that no file that it opens takes the stream's descriptor. What is meant
/// for such a stream is lost, as it would have been; results that go to a standard output that was closed, or to a path
/// that names a descriptor that the program was started without (/dev/fd/N), fail as a write to it would. False when
/// the null device cannot be opened.
bool guardStandardStreams();

}  // namespace host
