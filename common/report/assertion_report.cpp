#include "common/report/assertion_report.h"

#include <numerion/hq.h>

#include <string>
#include <string_view>

namespace common {

void printAssertionReport(const char* file, int line, const char* condition, const char* message) {
  constexpr std::size_t kWidth = 73;
  constexpr std::string_view kTitle = "Daxel Assertion";
  const std::string rule(kWidth, '-');
  const std::string margin((kWidth - kTitle.size()) / 2, ' ');
  const std::string title = margin + std::string(kTitle) + margin;

  hqPrintf("\n%s\n%s\n%s\n", rule.c_str(), title.c_str(), rule.c_str());
  if (condition) {
    hqPrintf("\tAssertion Failed %s ", condition);
  } else {
    hqPrintf("\tForced Assertion ");
  }
  hqPrintf("at line %i of file \"%s\".\n", line, file);
  if (message) {
    hqPrintf("\t%s\n", message);
  }
  hqPrintf("\n\n");
  if (hqIsSignalThread()) {
    hqDumpStackTrace(-1, 0, 0);
  }
}

}  // namespace common
