/*
 * Checks the text form of records: how missing and empty fields are read, that a field can be set
 * from its own value, and when a long text brings a warning.
 */
#include <gmock/gmock.h>
#include <wirebench/errors.h>

#include "mechanical/messages/messages.h"
#include "mechanical/serialization/recordtypes.h"

namespace mech {
namespace {

TEST(QVSerialize, MissingValuesKeepTheirDefaultsAndEmptyOnesDoNot) {
  // An empty field after a separator stays empty, a missing one takes its default and a surplus
  // one is dropped. The empty records on both sides of # take their defaults throughout, while an
  // empty text holds no record.
  const std::pair<const char*, const char*> cases[] = {
      {"a$b$c", "a$b$c$prismatic"},
      {"a$b$c$d$e", "a$b$c$d"},
      {"a$", "a$$[1 0 0]$prismatic"},
      {"#", "P1$INERTIAL$[1 0 0]$prismatic#P1$INERTIAL$[1 0 0]$prismatic"},
      {"", ""},
  };
  for (const auto& [text, completed] : cases) {
    EXPECT_EQ(QVSerialize::serialize(QVSerialize::deserialize(text, PrimitiveRecord::prototype())), completed);
  }
}

TEST(QVSerialize, AFieldCanBeWrittenToItself) {
  QVSerialize record{std::string(100, 'x')};
  record.setValue(0, record.getValue(0));
  EXPECT_EQ(record.getValue(0), std::string(100, 'x'));
}

TEST(QVSerialize, WarnsOfATextThatABlockCannotStore) {
  installMessageCatalogue();
  std::vector<std::string> warnings;
  const auto previous = wbSetWarningHandler([&](uint32_t, const std::string& text) { warnings.push_back(text); });
  // 28672 is 28 * 1024 and passes quietly. One more character brings the warning, though the text
  // is still written in full.
  for (const size_t length : {28672, 28673}) {
    const QVSerialize record{std::string(length, 'x')};
    EXPECT_EQ(QVSerialize::serialize({&record, 1}).size(), length);
  }
  // The handler refers to the local vector, so it must be replaced before the vector goes.
  wbSetWarningHandler(previous);
  EXPECT_THAT(warnings, testing::ElementsAre(testing::HasSubstr("limited to 28k.")));
}

}  // namespace
}  // namespace mech
