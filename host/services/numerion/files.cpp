#include <fcntl.h>
#include <numerion/hq.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <string>
#include <string_view>
#include <utility>

namespace {

/// The mode of a file that opening it for writing creates.
mode_t modeOfNewFile() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

/// The name of a temporary file beside a target: hidden, the target's name, then six characters that make it unique.
/// A target's name that leaves no room for those in its folder is cut short, before a whole character.
std::string temporaryName(const std::filesystem::path& target) {
  constexpr std::size_t kAround = std::char_traits<char>::length("..XXXXXX");
  std::string name = target.filename().string();
  const long limit = pathconf(target.has_parent_path() ? target.parent_path().c_str() : ".", _PC_NAME_MAX);
  const std::size_t longest = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  const std::size_t room = longest > kAround ? longest - kAround : 0;
  if (name.size() > room) {
    std::size_t end = room;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0U) == 0x80U) {
      --end;
    }
    name.resize(end);
  }
  return "." + name + ".XXXXXX";
}

/// Creates a file of a name that no other file in the folder has: the pattern's last six characters are replaced, as
/// mkstemp does. Only the owner may read or write it.
int createTemporary(int folder, std::string& name) {
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr std::size_t kUnique = 6;
  constexpr int kTries = 1000;
  for (int tries = 0; tries < kTries; ++tries) {
    for (std::size_t i = name.size() - kUnique; i < name.size(); ++i) {
      name[i] = kLetters[arc4random_uniform(kLetters.size())];
    }
    const int descriptor = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor >= 0 || errno != EEXIST) {
      return descriptor;
    }
  }
  return -1;
}

/// The temporary files that writers hold, each by its folder's descriptor and its name there, for a program that must
/// end at once. A program writes a few files at a time; one beyond the places here is left out and, like a file of a
/// program that is killed, left behind. A place is filled and emptied only while the signals are held, so a handler
/// never sees half of one.
struct HeldTemporary {
  std::atomic<int> folder{-1};
  std::atomic<const char*> name{nullptr};
};
std::array<HeldTemporary, 64> heldTemporaries{};

void hold(int folder, const std::string& temporary) {
  for (HeldTemporary& place : heldTemporaries) {
    if (place.name.load() == nullptr) {
      place.folder.store(folder);
      place.name.store(temporary.c_str());
      return;
    }
  }
}

void release(const std::string& temporary) {
  for (HeldTemporary& place : heldTemporaries) {
    if (place.name.load() == temporary.c_str()) {
      place.name.store(nullptr);
      place.folder.store(-1);
      return;
    }
  }
}

/// Keeps the signals that end a program at once from coming between a temporary file's making and its being held.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before_);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_{};
};

/// A file of the open set: complete beside its target, and held, until the set puts it in its place.
struct WaitingFile {
  int folder = -1;
  std::string temporary;
  std::string target;
  std::string given;  ///< the path that the writer was opened with, in its plain spelling
};

/// The open set; a list, so that the names that the held places point to stay where they are.
bool setIsOpen = false;
std::list<WaitingFile> waitingFiles;

/// Removes a file of the set. With the signals held.
void removeWaiting(WaitingFile& file) {
  unlinkat(file.folder, file.temporary.c_str(), 0);
  release(file.temporary);
  close(std::exchange(file.folder, -1));
}

}  // namespace

HqFileSet::HqFileSet() { setIsOpen = true; }

HqFileSet::~HqFileSet() {
  const SignalsHeld held;
  for (WaitingFile& file : waitingFiles) {
    removeWaiting(file);
  }
  waitingFiles.clear();
  setIsOpen = false;
}

bool HqFileSet::place() {
  // No request to stop comes between two of the renames.
  const SignalsHeld held;
  int reason = 0;
  for (WaitingFile& file : waitingFiles) {
    if (failedPath_.empty() && renameat(file.folder, file.temporary.c_str(), file.folder, file.target.c_str()) == 0) {
      release(file.temporary);
      close(std::exchange(file.folder, -1));
      continue;
    }
    if (failedPath_.empty()) {
      reason = errno;
      failedPath_ = file.given;
    }
    removeWaiting(file);
  }
  waitingFiles.clear();
  errno = reason;
  return failedPath_.empty();
}

bool HqFileSet::readBack(const std::string& path, std::string& text) {
  const std::string given = std::filesystem::path(path).lexically_normal().string();
  const auto found = std::ranges::find(waitingFiles, given, &WaitingFile::given);
  if (found == waitingFiles.end()) {
    return false;
  }
  const int descriptor = openat(found->folder, found->temporary.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    return false;
  }
  text.clear();
  std::array<char, 1 << 16> chunk{};
  ssize_t count = 0;
  while ((count = read(descriptor, chunk.data(), chunk.size())) > 0) {
    text.append(chunk.data(), static_cast<std::size_t>(count));
  }
  const int reason = errno;
  close(descriptor);
  errno = reason;
  return count == 0;
}

void HqFileWriter::removeTemporaries() {
  for (HeldTemporary& place : heldTemporaries) {
    if (const char* temporary = place.name.load()) {
      unlinkat(place.folder.load(), temporary, 0);
    }
  }
}

int hqDescriptorNamed(const std::string& path) {
  // As many links as the system follows before it gives up.
  constexpr int kMostLinks = 40;
  std::error_code failure;
  const std::filesystem::path self = std::filesystem::canonical("/proc/self", failure);
  if (failure) {
    return -1;
  }
  std::filesystem::path place = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    // The folder of the process's descriptors, or of one of its threads', which share them.
    const std::filesystem::path folder =
        std::filesystem::canonical(std::filesystem::absolute(place, failure).parent_path(), failure);
    if (!failure && folder.filename() == "fd" &&
        (folder.parent_path() == self || folder.parent_path().parent_path() == self / "task")) {
      const std::string name = place.filename().string();
      constexpr std::size_t kLongest = 9;
      const bool isNumber =
          !name.empty() && name.size() <= kLongest && name.find_first_not_of("0123456789") == std::string::npos;
      return isNumber ? std::stoi(name) : -1;
    }
    if (!std::filesystem::is_symlink(place, failure)) {
      return -1;
    }
    place = place.parent_path() / std::filesystem::read_symlink(place, failure);
    if (failure) {
      return -1;
    }
  }
  return -1;
}

std::string hqFollowLinks(const std::string& path) {
  // As many as the system follows before it gives up.
  constexpr int kMostLinks = 40;
  std::filesystem::path place = path;
  std::error_code failure;
  for (int links = 0; std::filesystem::is_symlink(place, failure); ++links) {
    if (links == kMostLinks) {
      errno = ELOOP;
      return {};
    }
    // A relative link is read from its own folder; an absolute one replaces the path.
    place = place.parent_path() / std::filesystem::read_symlink(place, failure);
    if (failure) {
      errno = failure.value();
      return {};
    }
  }
  // A place that cannot be looked at is no link; opening it tells why.
  return place.string();
}

bool HqFileWriter::open(const std::string& path) {
  discard();
  if (const int stream = hqDescriptorNamed(path); stream >= 0) {
    return openStream(stream);
  }
  struct stat status{};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
  }
  if (exists && access(path.c_str(), W_OK) != 0) {
    return false;
  }

  // Beside the file that a link names, so that the link stays a link, also one to a file that is yet to be made.
  std::error_code failure;
  const std::filesystem::path target =
      exists ? std::filesystem::canonical(path, failure) : std::filesystem::path(hqFollowLinks(path));
  if (failure) {
    errno = failure.value();
    return false;
  }
  if (target.empty()) {
    return false;
  }
  // The folder is held by its descriptor, so that a folder moved meanwhile still finds its temporary file.
  folder_ = ::open(target.has_parent_path() ? target.parent_path().c_str() : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) {
    return false;
  }
  std::string temporary = temporaryName(target);
  const SignalsHeld held;
  const int descriptor = createTemporary(folder_, temporary);
  if (descriptor < 0) {
    const int reason = errno;
    discard();
    errno = reason;
    return false;
  }
  target_ = target.filename().string();
  temporary_ = std::move(temporary);
  given_ = std::filesystem::path(path).lexically_normal().string();
  hold(folder_, temporary_);
  // The mode that opening the target for writing would have given or kept.
  std::FILE* file =
      fchmod(descriptor, exists ? status.st_mode & 07777 : modeOfNewFile()) == 0 ? fdopen(descriptor, "w") : nullptr;
  if (file == nullptr) {
    const int reason = errno;
    close(descriptor);
    discard();
    errno = reason;
    return false;
  }
  file_ = file;
  return true;
}

bool HqFileWriter::openStream(int stream) {
  const int flags = fcntl(stream, F_GETFL);
  if (flags == -1) {
    return false;
  }
  if ((flags & O_ACCMODE) == O_RDONLY) {
    errno = EBADF;
    return false;
  }
  // A copy of the descriptor shares its place and its appending; closing the copy leaves the stream open.
  const int copy = fcntl(stream, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    return false;
  }
  file_ = fdopen(copy, "w");
  if (file_ == nullptr) {
    const int reason = errno;
    close(copy);
    errno = reason;
    return false;
  }
  return true;
}

bool HqFileWriter::write(std::string_view text) {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  return std::fwrite(text.data(), 1, text.size(), file_) == text.size();
}

bool HqFileWriter::commit() {
  if (file_ == nullptr) {
    errno = EBADF;
    return false;
  }
  // A full disk may tell only when the buffer is flushed, or when the data is to reach the disk.
  std::FILE* file = std::exchange(file_, nullptr);
  bool written = std::fflush(file) == 0 && std::ferror(file) == 0 && (temporary_.empty() || fsync(fileno(file)) == 0);
  int reason = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    reason = errno;
  }
  if (written && !temporary_.empty() && setIsOpen) {
    // The file waits beside its target for the rest of its set; a later text for the same target replaces it.
    const SignalsHeld held;
    std::erase_if(waitingFiles, [&](WaitingFile& file) {
      const bool replaced = file.given == given_;
      if (replaced) {
        removeWaiting(file);
      }
      return replaced;
    });
    WaitingFile& file = waitingFiles.emplace_back(std::exchange(folder_, -1), temporary_, target_, given_);
    release(temporary_);
    hold(file.folder, file.temporary);
    temporary_.clear();
  }
  if (written && !temporary_.empty()) {
    written = renameat(folder_, temporary_.c_str(), folder_, target_.c_str()) == 0;
    reason = errno;
    if (written) {
      const SignalsHeld held;
      release(temporary_);
      temporary_.clear();
    }
  }
  discard();
  errno = reason;
  return written;
}

void HqFileWriter::discard() {
  if (std::FILE* file = std::exchange(file_, nullptr)) {
    std::fclose(file);
  }
  if (!temporary_.empty()) {
    const SignalsHeld held;
    unlinkat(folder_, temporary_.c_str(), 0);
    release(temporary_);
    temporary_.clear();
  }
  if (folder_ >= 0) {
    close(std::exchange(folder_, -1));
  }
  target_.clear();
  given_.clear();
}
