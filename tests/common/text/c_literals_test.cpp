/*
 * Checks that numbers and text survive being written out as C source.
 */
#include "common/text/c_literals.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace common {
namespace {

TEST(CLiterals, NumbersKeepEveryDigit) {
  EXPECT_EQ(cNumber(-3), "-3.0");
  EXPECT_EQ(cNumber(0.5), "0.50000000000000000000");
  EXPECT_EQ(cNumber(NAN), "NAN");
  EXPECT_EQ(cNumber(-INFINITY), "-INFINITY");
  for (const double value : {0.1, 1.2345678901234567e-9, 3e-21, 1e130, -1.7e308, 5e-324}) {
    EXPECT_EQ(std::strtod(cNumber(value).c_str(), nullptr), value);
  }
}

TEST(CLiterals, NoTextEndsItsLiteralOrComment) {
  // The newline becomes three octal digits, so the 1 after it stays a separate character, and
  // backslashes keep the question marks apart.
  EXPECT_EQ(cString("a\"b\\c\n1?\?\?/\xc3"), R"("a\"b\\c\0121?\?\?/\303")");
  EXPECT_EQ(cCommentText("m/a*/b/*c\nd?\?/"), "m/a* /b/ *c d? ?/");
}

}  // namespace
}  // namespace common
