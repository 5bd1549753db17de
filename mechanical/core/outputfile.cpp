#include "mechanical/core/outputfile.h"

#include <cerrno>
#include <cstring>

#include "mechanical/core/error.h"

namespace mech {

OutputFile::OutputFile(std::string path) : fPath(std::move(path)), fFile(std::fopen(fPath.c_str(), "w")) {
  check(fFile != nullptr);
}

OutputFile& OutputFile::operator<<(std::string_view text) {
  qvAssert(fFile != nullptr, "the file is open");
  check(std::fwrite(text.data(), 1, text.size(), fFile.get()) == text.size());
  return *this;
}

void OutputFile::close() {
  if (fFile) {
    check(std::fclose(fFile.release()) == 0);
  }
}

void OutputFile::check(bool succeeded) const {
  if (!succeeded) {
    const std::string reason = std::strerror(errno);
    throw ErrExcept(MC_GenericError, "Cannot write " + fPath + ": " + reason + ".");
  }
}

}  // namespace mech
