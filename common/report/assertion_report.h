#pragma once

namespace common {

/// Prints the report of an internal fault on the host's console, and returns. A null `condition` makes it a forced
/// assertion; `message` may be null too.
void printAssertionReport(const char* file, int line, const char* condition, const char* message);

/// The engine's report of a forced assertion: as `printAssertionReport`, with the title set left of centre, and the
/// blank lines and the stack trace that close it printed twice.
void printForcedAssertionReport(const char* file, int line, const char* condition, const char* message);

/// The engine's assertion: it reports the fault, and the engine goes on.
inline void engineAssert(const char* condition, const char* message, const char* file, int line) {
  printAssertionReport(file, line, condition, message);
}

}  // namespace common
