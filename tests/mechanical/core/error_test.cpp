/*
 * Follows errors from the message catalogue through gathering and reporting to the entry points,
 * where exceptions become return values or host errors. The catalogue is installed before each
 * test because message texts are looked up by id. The host's error list is shared by the tests, so
 * the fixture drains it after each one.
 */
#include <gmock/gmock.h>
#include <numerion/hq.h>
#include <numerion/ny.h>
#include <wirebench/object.h>

#include <deque>

#include "mechanical/core/entrypoint.h"
#include "mechanical/core/memory.h"
#include "tests/mechanical/core/raises.h"

namespace mech {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class Errors : public testing::Test {
 protected:
  Errors() { installMessageCatalogue(); }
  ~Errors() override { wbTakeErrors(); }
};

TEST_F(Errors, MessagesAreFoundByIdAndFilledInOrder) {
  // The argument itself holds a conversion, which must come out as plain text and not be filled in
  // again.
  EXPECT_EQ(QVNumerionError("f", "100%s").messageText(), "Error evaluating function f: 100%s.");
  EXPECT_EQ(Message(MC_GravityLabel).text(), "Gravity vector");  // beyond the gap in the ids
  // A text of 2000 characters is cut to 1023.
  EXPECT_EQ(Message(MC_GenericError, std::string(2000, 'x')).text().size(), 1023);
  EXPECT_EQ(ErrExcept(MC_InvalidAxis, static_cast<const char*>(nullptr)).getArgument(0), nullptr);
}

TEST_F(Errors, GatheredErrorsAllReachTheHostOnceWithTheirBlocks) {
  WBObject a("m/a");
  WBObject b("m/b");
  std::optional<ErrExcept> errors;
  // The same block given twice is listed once.
  accumulateError(errors, ErrExcept({&a, &a}, MC_GenericError, "first"));
  accumulateError(errors, ErrExcept(MC_GenericError, "second"));
  // A block added after gathering goes to both errors, so the second, which had none, ends up with
  // m/b.
  errors->addObject(&b);

  // Asking twice gives the same answer and must not report again: two errors arrive, not four.
  EXPECT_EQ(errors->hostError(), errors->hostError());
  const std::vector<WBError> reported = wbTakeErrors();
  ASSERT_EQ(reported.size(), 2);
  EXPECT_EQ(reported[0].message, "first");
  EXPECT_THAT(reported[0].blocks, ElementsAre("m/a", "m/b"));
  EXPECT_THAT(reported[1].blocks, ElementsAre("m/b"));
}

TEST_F(Errors, AnErrorNamesAtMostEightBlocks) {
  // The error keeps pointers to the blocks, and a deque does not move its elements as it grows at
  // the end.
  std::deque<WBObject> blocks;
  ErrExcept error(MC_InvalidMass);
  for (int i = 0; i < 9; ++i) {
    error.addObject(&blocks.emplace_back("m/" + std::to_string(i)));
  }
  EXPECT_EQ(error.getObjects().size(), 8);
  EXPECT_EQ(error.getObjects().back(), &blocks[7]);
}

TEST_F(Errors, AnAssertionReportsItsConditionAndItsCaller) {
  // The assertion has to stay on the very next line, whose number this computes.
  const std::string line = std::to_string(__LINE__ + 1);
  const std::string report = assertionOf([] { qvAssert(false, "i < 4", "more"); });
  EXPECT_THAT(report, HasSubstr(std::string(29, ' ') + "Daxel Assertion" + std::string(29, ' ') + "\n---"));
  EXPECT_THAT(report, HasSubstr("\tAssertion Failed i < 4 at line " + line + " of file \"" __FILE__ "\".\n\tmore\n"));
  EXPECT_THAT(assertionOf([] { failAssertion({}); }), HasSubstr("\tForced Assertion at line "));
}

TEST_F(Errors, EntryPointsConvertWhatTheyCatch) {
  test::Console console;
  EXPECT_EQ(guardDomainCall([] {}), nullptr);
  EXPECT_EQ(guardDomainCall([] { throw ErrExcept(MC_InvalidMass); })->messageId, MC_InvalidMass);
  EXPECT_EQ(guardDomainCall([] { throw std::bad_alloc(); })->messageId, MC_MallocError);
  // With a count of 0 the next allocation fails.
  hqFailAllocationAfter(0);
  EXPECT_EQ(guardDomainCall([] { qvCallocChecked(8); })->messageId, MC_MallocError);

  const std::size_t assertions = hqAssertionCount();
  // An assertion and a foreign exception both give null, as success does; the assertion count
  // tells them apart.
  EXPECT_EQ(guardDomainCall([] { failAssertion("x"); }), nullptr);
  EXPECT_EQ(guardDomainCall([] { throw std::out_of_range("x"); }), nullptr);
  EXPECT_EQ(hqAssertionCount(), assertions + 2);
  EXPECT_THAT(console.text, HasSubstr("Unhandled exception"));

  const auto raised = [](const char* text) { return testing::ThrowsMessage<NumerionError>(testing::StrEq(text)); };
  EXPECT_THAT([] { guardInterpreterCall([] { throw ErrExcept(MC_GenericError, "ours"); }); }, raised("ours"));
  EXPECT_THAT([] { guardInterpreterCall([] { nyErrMsgTxt("the host's"); }); }, raised("the host's"));
}

}  // namespace
}  // namespace mech
