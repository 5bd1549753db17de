#include "host/cli/output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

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

/// The descriptors that the program was started with, in order, once they have been noted; until then, as where the
/// host is used as a library, every descriptor counts as one. Standard streams that it was started without write to
/// the null device now.
std::optional<std::vector<int>> openAtStart;

bool wasOpenAtStart(int descriptor) { return !openAtStart || std::ranges::binary_search(*openAtStart, descriptor); }

/// Whether a path names a descriptor that the program was not started with, as /dev/stdout does after `>&-`: writing
/// there would be lost, or land in a file that the program opened itself.
bool namesClosedStream(const std::string& path) {
  const int descriptor = hqDescriptorNamed(path);
  return descriptor >= 0 && !wasOpenAtStart(descriptor);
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
    if (!wasOpenAtStart(STDOUT_FILENO)) {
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
  std::vector<int>& listed = openAtStart.emplace();
  // The folder's own descriptor is among those listed, and is closed by the time they are looked at.
  if (DIR* descriptors = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(descriptors)) {
      if (entry->d_name[0] != '.') {
        listed.push_back(std::atoi(entry->d_name));
      }
    }
    closedir(descriptors);
  }
  std::erase_if(listed, [](int descriptor) { return fcntl(descriptor, F_GETFD) == -1; });
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(stream, F_GETFD) == -1 && errno == EBADF) {
      // The lowest free descriptor is the stream's own, since those below it are open.
      if (::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY) != stream) {
        return false;
      }
    } else {
      listed.push_back(stream);
    }
  }
  std::ranges::sort(listed);
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  return true;
}

}  // namespace host
