/*
 * Captures what the two assertion printers write and checks it against a banner assembled from
 * each printer's margins, followed by stack traces. Each table row describes one printer, and the
 * loop runs the same checks on it.
 */
#include "common/report/assertion_report.h"

#include <gmock/gmock.h>

#include <string>

#include "tests/support/console.h"

namespace common {
namespace {

using ::testing::StartsWith;

int occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

TEST(AssertionReport, IsLaidOutByItsKind) {
  const std::string rule(73, '-');
  const struct {
    const char* kind;
    void (*print)(const char* file, int line, const char* condition, const char* message);
    int leftMargin;
    int rightMargin;
    int closes;
  } kinds[] = {
      {"assertion", printAssertionReport, 29, 29, 1},
      {"engine's forced assertion", printForcedAssertionReport, 24, 22, 2},
  };
  for (const auto& [kind, print, leftMargin, rightMargin, closes] : kinds) {
    SCOPED_TRACE(kind);
    const test::Console console;
    // With a null condition, the report is expected to say "Forced Assertion" where a condition
    // could be named.
    print("methods.cpp", 12, nullptr, "mech_method_table: UNKNOWN_METHOD called");
    const std::string head = "\n" + rule + "\n" + std::string(leftMargin, ' ') + "Daxel Assertion" +
                             std::string(rightMargin, ' ') + "\n" + rule +
                             "\n\tForced Assertion at line 12 of file \"methods.cpp\".\n"
                             "\tmech_method_table: UNKNOWN_METHOD called\n\n\n";
    // This must stop the test on failure, because substr below throws when the text is shorter
    // than the head.
    ASSERT_THAT(console.text, StartsWith(head));
    // The test runs on the host's signal thread, so every close carries a stack trace after its blank lines.
    EXPECT_THAT(console.text.substr(head.size()), StartsWith("  [ 0] "));
    EXPECT_EQ(occurrences(console.text, "  [ 0] "), closes);
    // Equal counts here and above mean that each trace comes straight after the blank lines.
    EXPECT_EQ(occurrences(console.text, "\n\n\n  [ 0] "), closes);
  }
}

}  // namespace
}  // namespace common
