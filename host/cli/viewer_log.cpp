#include "host/cli/viewer_log.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

/// How much of the frames stays in memory before the older ones go to a file.
constexpr std::size_t kHeldInMemory = std::size_t{4} << 20;

}  // namespace

void HeldFrames::add(std::string_view frame) {
  memory_ += frame;
  if (memory_.size() < kHeldInMemory) {
    return;
  }
  // Where no file can be had the frames stay in memory, as they would in a shorter run.
  if (!spilled_) {
    spilled_.reset(std::tmpfile());
  }
  if (spilled_ && std::fwrite(memory_.data(), 1, memory_.size(), spilled_.get()) == memory_.size()) {
    anySpilled_ = true;
    memory_.clear();
  }
}

void HeldFrames::release(const std::function<void(std::string_view)>& write) {
  if (anySpilled_) {
    std::FILE* file = spilled_.get();
    std::array<char, 1 << 16> chunk{};
    const bool atStart = std::fseek(file, 0, SEEK_SET) == 0;
    for (std::size_t count = 0; atStart && (count = std::fread(chunk.data(), 1, chunk.size(), file)) > 0;) {
      write({chunk.data(), count});
    }
    if (!atStart || std::ferror(file) != 0) {
      throw Error(std::string("The viewer's frames cannot be read back: ") + std::strerror(errno));
    }
  }
  if (!memory_.empty()) {
    write(memory_);
  }
  drop();
}

void HeldFrames::drop() {
  memory_.clear();
  if (std::exchange(anySpilled_, false)) {
    std::FILE* file = spilled_.get();
    std::fflush(file);
    // A file that cannot be emptied is given up; the next frames take a new one.
    if (ftruncate(fileno(file), 0) != 0 || std::fseek(file, 0, SEEK_SET) != 0) {
      spilled_.reset();
    }
  }
}

}  // namespace host
