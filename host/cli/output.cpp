#include "host/cli/output.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/diagram/error.h"
#include "host/diagram/matrix_text.h"

namespace host {
namespace {

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    return text;
  }
  std::string doubled;
  for (const char c : text) {
    doubled.append(c == '"' ? 2 : 1, c);
  }
  return inQuotes(doubled);
}

}  // namespace

void Output::write(std::string_view text) {
  if (file_ == nullptr) {
    file_ = path_ ? std::fopen(path_->c_str(), "w") : stdout;
  }
  if (file_ == nullptr || std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
    fail();
  }
}

void Output::close() {
  write("");
  if (!release()) {
    fail();
  }
}

bool Output::release() {
  std::FILE* file = std::exchange(file_, nullptr);
  return file == nullptr || (path_ ? std::fclose(file) : std::fflush(file)) == 0;
}

void Output::fail() const {
  const char* reason = std::strerror(errno);
  throw Error(path_.value_or("standard output") + ": cannot be written: " + reason);
}

CsvWriter::CsvWriter(Output& output, std::span<const std::string> header) : output_(output) {
  for (const std::string& name : header) {
    line_ += csvField(name) + ',';
  }
  endLine();
}

void CsvWriter::writeRow(std::span<const double> row) {
  for (const double value : row) {
    appendNumber(line_, value);
    line_ += ',';
  }
  endLine();
}

void CsvWriter::endLine() {
  line_.back() = '\n';
  output_.write(line_);
  line_.clear();
}

}  // namespace host
