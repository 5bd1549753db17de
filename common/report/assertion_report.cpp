/*
 * Prints a fault on the host's console as a title between two rules, then the condition, the place
 * and an optional message. Both entry points build just their own title line and leave the rest to
 * two shared helpers. The helpers run in a fixed order, fault first and closing last, so a stack
 * trace, printed only on the signal thread, follows the text it belongs to.
 */
#include "common/report/assertion_report.h"

#include <numerion/hq.h>

#include <string>
#include <string_view>

namespace common {
namespace {

constexpr std::size_t kWidth = 73;
constexpr std::string_view kTitle = "Daxel Assertion";

/// The rules and the title between them, then the fault and where it was found.
void printFault(const std::string& titleLine, const char* file, int line, const char* condition, const char* message) {
  const std::string rule(kWidth, '-');
  hqPrintf("\n%s\n%s\n%s\n", rule.c_str(), titleLine.c_str(), rule.c_str());
  if (condition) {
    hqPrintf("\tAssertion Failed %s ", condition);
  } else {
    hqPrintf("\tForced Assertion ");
  }
  hqPrintf("at line %i of file \"%s\".\n", line, file);
  if (message) {
    hqPrintf("\t%s\n", message);
  }
}

void printClose() {
  hqPrintf("\n\n");
  if (hqIsSignalThread()) {
    hqDumpStackTrace(-1, 0, 0);
  }
}

}  // namespace

void printAssertionReport(const char* file, int line, const char* condition, const char* message) {
  // The 73 columns less the title's 15 leave 58, so 29 blanks on each side make the line exactly
  // as wide as the rules.
  const std::string margin((kWidth - kTitle.size()) / 2, ' ');
  printFault(margin + std::string(kTitle) + margin, file, line, condition, message);
  printClose();
}

void printForcedAssertionReport(const char* file, int line, const char* condition, const char* message) {
  printFault(std::string(24, ' ') + std::string(kTitle) + std::string(22, ' '), file, line, condition, message);
  printClose();
  printClose();
}

}  // namespace common
