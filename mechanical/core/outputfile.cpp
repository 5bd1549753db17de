#include "mechanical/core/outputfile.h"

#include <cerrno>
#include <cstring>

#include "mechanical/core/error.h"

namespace mech {

OutputFile::OutputFile(std::string path) : fPath(std::move(path)) { check(fFile.open(fPath)); }

OutputFile& OutputFile::operator<<(std::string_view text) {
  qvAssert(fFile.isOpen(), "the file is open");
  check(fFile.write(text));
  return *this;
}

void OutputFile::close() {
  if (fFile.isOpen()) {
    check(fFile.commit());
  }
}

void OutputFile::check(bool succeeded) const {
  if (!succeeded) {
    const std::string reason = std::strerror(errno);
    throw ErrExcept(MC_GenericError, "Cannot write " + fPath + ": " + reason + ".");
  }
}

}  // namespace mech
