#include "host/cli/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/cli/stops.h"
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

/// Where writing a path that leads to no file would make one: the folder, as the system finds it through links and
/// ".." (which follows a link before it goes up), and the name in it. A link to a file yet to be made leads to that
/// file. In a folder that cannot be found no file can be made; there the spelling alone tells two paths apart.
struct Place {
  dev_t device = 0;
  ino_t folder = 0;
  std::string name;

  bool operator==(const Place&) const = default;
};

Place placeOf(const std::string& path) {
  const std::string followed = hqFollowLinks(path);
  const std::filesystem::path place = followed.empty() ? path : followed;
  const std::filesystem::path folder = place.has_parent_path() ? place.parent_path() : ".";
  struct stat status{};
  if (::stat(folder.c_str(), &status) == 0) {
    return {status.st_dev, status.st_ino, place.filename()};
  }
  std::error_code failure;
  return {.name = std::filesystem::absolute(place, failure).lexically_normal()};
}

/// Once one output cannot be written, as on a full disk, no other output of the command takes a file's place either.
bool someOutputFailed = false;

/// The standard streams that were closed when the program started, and now write to the null device.
bool closedAtStart[3] = {};

/// Whether a path names a standard stream that was closed, as /dev/stdout does: through its links, the place of one of
/// the program's own descriptors.
bool namesClosedStream(const std::string& path) {
  constexpr int kMostLinks = 40;
  const std::filesystem::path ownDescriptors = "/proc/" + std::to_string(getpid()) + "/fd";
  std::error_code failure;
  std::filesystem::path place = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    if (std::filesystem::canonical(std::filesystem::absolute(place, failure).parent_path(), failure) ==
        ownDescriptors) {
      for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
        if (closedAtStart[stream] && place.filename() == std::to_string(stream)) return true;
      }
      return false;
    }
    if (!std::filesystem::is_symlink(place, failure)) return false;
    place = place.parent_path() / std::filesystem::read_symlink(place, failure);
  }
  return false;
}

/// Writes to a device such as a terminal or the null device do not take one another's place; those to a file or to a
/// pipe do.
bool shareAFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino && !S_ISCHR(one.st_mode);
}

/// Why a write failed, from errno. A file that exists is written whole into a new file beside it, which some folders
/// do not take (/proc says that there is no such file).
std::string reasonNotWritten(const std::optional<std::string>& path) {
  const int reason = errno;
  struct stat status{};
  if (reason == ENOENT && path && ::stat(path->c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    const std::filesystem::path folder = std::filesystem::path(*path).parent_path();
    return "no file can be made in " + (folder.empty() ? std::string(".") : folder.string()) + " to take its place";
  }
  return std::strerror(reason);
}

}  // namespace

Output::~Output() {
  if (file_.isOpen() && !someOutputFailed) {
    file_.commit();
  }
}

void Output::write(std::string_view text) {
  if (failure_) {
    fail();
  }
  if (!path_) {
    if (closedAtStart[STDOUT_FILENO]) {
      errno = EBADF;
      fail();
    }
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
      fail();
    }
    return;
  }
  if (!file_.isOpen() && namesClosedStream(*path_)) {
    errno = EBADF;
    fail();
  }
  if (!(file_.isOpen() || file_.open(*path_)) || !file_.write(text)) {
    fail();
  }
}

void Output::close() {
  write("");
  if (!(path_ ? file_.commit() : std::fflush(stdout) == 0 && std::ferror(stdout) == 0)) {
    fail();
  }
}

void Output::fail() {
  if (!failure_) {
    // An output whose reader keeps it waiting once the run is to stop is given up; the others stay good.
    const bool givenUp = errno == EINTR && waitsGivenUp();
    failure_ = path_.value_or("standard output") +
               (givenUp ? ": not written: the run was stopped while it waited for its reader"
                        : ": cannot be written: " + reasonNotWritten(path_));
    file_.discard();
    someOutputFailed = someOutputFailed || !givenUp;
  }
  throw Error(*failure_);
}

bool sameFile(const std::string& path, const std::string& other) {
  struct stat one{};
  struct stat two{};
  const bool exists = ::stat(path.c_str(), &one) == 0;
  if (exists != (::stat(other.c_str(), &two) == 0)) {
    return false;
  }
  return exists ? shareAFile(one, two) : placeOf(path) == placeOf(other);
}

bool writesStream(const std::string& path, int descriptor) {
  struct stat file{};
  struct stat stream{};
  return ::stat(path.c_str(), &file) == 0 && fstat(descriptor, &stream) == 0 && shareAFile(file, stream);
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

bool guardStandardStreams() {
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor is the stream's own, since those below it are open.
      if (::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY) != stream) {
        return false;
      }
      closedAtStart[stream] = true;
    }
  }
  return true;
}

}  // namespace host
