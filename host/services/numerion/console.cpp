/*
 * Formats the program's messages and sends them to a replaceable console, or to stderr while none
 * is set. Stack traces and assertion reports go through hqPrintf and so reach the same place.
 */
#include "host/services/numerion/console.h"

#include <execinfo.h>
#include <numerion/hq.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "common/immortal.h"

namespace {

HqConsole& currentConsole() {
  static common::Immortal<HqConsole> console;
  return *console;
}

size_t assertionCount = 0;

}  // namespace

void host::printToConsole(const char* format, va_list arguments) {
  va_list measured;
  // Formatting uses up a va_list, so the measuring pass works on a copy.
  va_copy(measured, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measured);
  va_end(measured);

  std::string text(std::max(length, 0), '\0');
  // The extra byte is for the terminator, which falls on the string's own. A format that failed to
  // measure leaves an empty text.
  std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  if (const HqConsole& console = currentConsole()) {
    console(text);
  } else {
    std::fputs(text.c_str(), stderr);
  }
}

void hqPrintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  host::printToConsole(format, arguments);
  va_end(arguments);
}

HqConsole hqSetConsole(HqConsole console) { return std::exchange(currentConsole(), std::move(console)); }

// On Linux only the main thread's id equals the process's id.
bool hqIsSignalThread() { return gettid() == getpid(); }

void hqDumpStackTrace(int depth, int skip, int /*flags*/) {
  std::array<void*, 64> frames{};
  const int count = backtrace(frames.data(), frames.size());
  // The names lie in one block with the array, so a single free releases them all.
  const std::unique_ptr<char*[], void (*)(void*)> names(backtrace_symbols(frames.data(), count), std::free);
  if (!names) return;

  // The first frame is this function's own.
  const int first = std::max(skip, 0) + 1;
  // With skip 1 and depth 3, frames 2 to 4 are printed, numbered from 0; a negative depth prints
  // all that remain.
  const int end = depth < 0 ? count : std::min(count, first + depth);
  for (int i = first; i < end; ++i) hqPrintf("  [%2d] %s\n", i - first, names[i]);
}

void hqReportAssertion(const char* title, const char* file, int line, const char* message) {
  ++assertionCount;
  const auto orEmpty = [](const char* text) { return text ? text : ""; };
  hqPrintf("%s\n%s (%s, line %d)\n", orEmpty(title), orEmpty(message), orEmpty(file), line);
}

size_t hqAssertionCount() { return assertionCount; }
