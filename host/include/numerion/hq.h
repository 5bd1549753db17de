#pragma once

// The host's utility library.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <string_view>

// Memory.

/// Zeroed memory, or null when there is none. A request for 0 bytes succeeds.
void* hqCalloc(size_t count, size_t size);
void hqFree(void* memory);
/// Makes one call of hqCalloc fail, after `successes` more have succeeded. A negative count cancels this.
void hqFailAllocationAfter(int successes);

// Console.

__attribute__((format(printf, 1, 2))) void hqPrintf(const char* format, ...);

using HqConsole = std::function<void(std::string_view text)>;
/// Sends all that is printed to `console` (empty: to standard error) and returns the previous one.
HqConsole hqSetConsole(HqConsole console);

// Assertions.

/// True on the host's own thread.
bool hqIsSignalThread();
/// Prints the call stack. The arguments are depth (-1: all), frames to skip, and flags.
void hqDumpStackTrace(int depth, int skip, int flags);
/// Prints an internal error and returns. The host learns of it through hqAssertionCount.
void hqReportAssertion(const char* title, const char* file, int line, const char* message);
/// How many assertions were reported since the process began.
size_t hqAssertionCount();

// Message catalogues.

/// Parallel arrays of `count` entries, which must stay valid while the catalogue is in use.
struct HqMessageTable {
  int count = 0;
  int facility = 0;
  const uint32_t* ids = nullptr;
  const char* const* names = nullptr;
  const char* const* texts = nullptr;
};

/// The installed catalogues.
struct HqContext;
HqContext* hqGetMemoryContext();
HqContext* hqGetMessageContext();

/// Installs a catalogue in place of any earlier one of its facility.
void hq_mem_add_primary_message_table(HqContext* context, const HqMessageTable& table);
/// The text of a message with its placeholders; null for an unknown id.
const char* hq_get_message(const HqContext* context, uint32_t id);
/// The text of a message with each "%s" or "%i" replaced by the next argument (missing: nothing), cut to `limit`
/// characters. Arguments are not scanned for placeholders.
std::string hq_sprintm(const HqContext* context, uint32_t id, std::span<const std::string> arguments = {},
                       size_t limit = std::string::npos);

// Texts. The comparisons that ignore case fold ASCII letters only.

inline size_t hqStrlen(const char* text) { return std::strlen(text); }
inline int hqStrcmp(std::string_view a, std::string_view b) { return a.compare(b); }
int hqStrcmpi(std::string_view a, std::string_view b);
inline int hqStrncmpi(std::string_view a, std::string_view b, size_t length) {
  return hqStrcmpi(a.substr(0, length), b.substr(0, length));
}

/// Folds one more byte, or text, into a hash that starts at 0.
uint32_t hq_hash_byte(uint32_t hash, unsigned char byte);
uint32_t hq_hash_string(uint32_t hash, std::string_view text);

// Files.

/// Where a path leads once its links are followed, also to a file that does not exist yet, as opening it for writing
/// would create it. A loop of links gives an empty text and leaves the reason in errno.
std::string hqFollowLinks(const std::string& path);

/// The descriptor of this process that a path names through its links, as /dev/stdout, /dev/fd/N, /proc/self/fd/N and
/// /proc/thread-self/fd/N do, whether or not it is open; -1 for a path that names none.
int hqDescriptorNamed(const std::string& path);

/// Writes a file whole or not at all. The text goes to a temporary file beside the target, which `commit` flushes and
/// renames over it; until then, and after any failure, the target is as it was. A target that exists and is no regular
/// file, such as a terminal or a device, is written in place, and a path that names a descriptor of the process, such
/// as /dev/stdout, writes to that descriptor as it is open, at its end where it appends. The temporary file stays in
/// its folder also when the folder is moved during the writing. A failure gives false and leaves the reason in errno.
class HqFileWriter {
 public:
  /// Removes every temporary file that a writer holds, as a program that must end at once does. Safe in a signal
  /// handler; the writers are left as they were.
  static void removeTemporaries();

  HqFileWriter() = default;
  HqFileWriter(const HqFileWriter&) = delete;
  HqFileWriter& operator=(const HqFileWriter&) = delete;
  /// Removes the temporary file unless it was committed.
  ~HqFileWriter() { discard(); }

  /// Creates the temporary file. A target that exists must be writable, as it would be to be opened for writing.
  bool open(const std::string& path);
  bool isOpen() const { return file_ != nullptr; }
  bool write(std::string_view text);
  /// Puts all that was written in place of the target, and closes.
  bool commit();
  /// Closes and removes the temporary file.
  void discard();

 private:
  bool openStream(int stream);

  std::FILE* file_ = nullptr;
  int folder_ = -1;        ///< the folder of the target and the temporary file
  std::string target_;     ///< the target's name in that folder
  std::string temporary_;  ///< the temporary file's name there; empty when the target is written in place
  std::string given_;      ///< the path as it was opened, in its plain spelling
};

/// A set of files that take their targets' places together. While one is open, a writer's `commit` leaves its
/// temporary file complete beside the target, and `place` then renames them all over their targets with the signals
/// held off; a set that is not placed removes them, as does a program that ends at once. So whatever stops the writing
/// leaves either every old file or the whole new set. A target committed twice keeps the later text. One set at a time.
class HqFileSet {
 public:
  HqFileSet();
  HqFileSet(const HqFileSet&) = delete;
  HqFileSet& operator=(const HqFileSet&) = delete;
  /// Removes the temporary files of a set that was not placed.
  ~HqFileSet();

  /// False, with the reason in errno and the path in `failedPath`, where a file cannot take its target's place; the
  /// files after it in the set are then removed.
  bool place();
  const std::string& failedPath() const { return failedPath_; }

  /// What the set holds for a path, as opened for writing; false where it holds nothing for it.
  static bool readBack(const std::string& path, std::string& text);

 private:
  std::string failedPath_;
};

// Numbers.

constexpr double hqGetPI() { return std::numbers::pi; }
constexpr double hqGetEps() { return std::numeric_limits<double>::epsilon(); }
constexpr double hqGetRealMax() { return std::numeric_limits<double>::max(); }
constexpr double hqGetRealMin() { return std::numeric_limits<double>::min(); }
inline double hqRound(double value) { return std::round(value); }
