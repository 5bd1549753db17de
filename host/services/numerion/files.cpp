#include <numerion/hq.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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

/// The temporary files that writers hold, for a program that must end at once. A program writes a few files at a time;
/// one beyond the places here is left out and, like a file of a program that is killed, left behind.
std::array<std::atomic<const char*>, 64> heldTemporaries{};

void hold(const std::string& temporary) {
  for (auto& place : heldTemporaries) {
    const char* empty = nullptr;
    if (place.compare_exchange_strong(empty, temporary.c_str())) {
      return;
    }
  }
}

void release(const std::string& temporary) {
  for (auto& place : heldTemporaries) {
    const char* held = temporary.c_str();
    if (place.compare_exchange_strong(held, nullptr)) {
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

}  // namespace

void HqFileWriter::removeTemporaries() {
  for (auto& place : heldTemporaries) {
    if (const char* temporary = place.load()) {
      unlink(temporary);
    }
  }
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
  std::string temporary = (target.parent_path() / temporaryName(target)).string();
  const SignalsHeld held;
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) {
    return false;
  }
  target_ = target.string();
  temporary_ = std::move(temporary);
  hold(temporary_);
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
  if (written && !temporary_.empty()) {
    written = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    reason = errno;
    if (written) {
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
    std::remove(temporary_.c_str());
    release(temporary_);
    temporary_.clear();
  }
  target_.clear();
}
