/*
 * Parses short texts, the example and damaged copies of it, and checks the objects that come out.
 * Most texts are written to a file in the test's folder, parsed by the xml object and then read
 * through properties. An unreadable text gives an empty reference, not an exception, except where
 * a property cannot take its number. The later tests push depth, chain length and line length to
 * their limits, and the last one uses emitting and parsing again as its check on random damage.
 */
#include <chrono>
#include <cmath>
#include <random>

#include "tests/geomport/documents.h"

namespace test {
namespace {

using testing::ElementsAre;
using Reading = Documents;

std::string repeated(const std::string& text, int count) {
  std::string result;
  for (int i = 0; i < count; ++i) result += text;
  return result;
}

/// A side that carries the number `ref` and refers to the number `target`.
std::string side(int ref, int target) {
  // The inner Frame is empty, which makes its ref a reference; on an element with content, ref is
  // that element's own number.
  return "<JointSide ref=\"" + std::to_string(ref) + "\"><connection><Frame ref=\"" + std::to_string(target) +
         "\"></Frame></connection></JointSide>";
}

TEST_F(Reading, TheExampleHasItsValuesAndConnections) {
  const XORef top = getObject(parseFile(kExample), "subsystem");
  const XORef crank = getObjects(top, "bodies").at(0);
  EXPECT_THAT(getNumbers(crank, "mass"), ElementsAre(0.35));
  EXPECT_THAT(getNumbers(getObjects(crank, "frames").at(1), "orientation"), ElementsAre(0, 1, 0, -1, 0, 0, 0, 0, 1));
  EXPECT_EQ(targetOf(top, "follower"), firstFrameOf(top));
  EXPECT_EQ(targetOf(top, "base"), getObject(getObjects(top, "grounds").at(0), "frame"));
}

TEST_F(Reading, NumbersAreWrittenAsInC) {
  // A leading 0 makes an integer octal: 017 is 8 + 7 = 15, and 08 ends before the 8 and gives 0. A
  // point or an exponent makes the same digits decimal, so 017e1 is 170. Hexadecimal saturates at
  // 2147483647, while the decimal 3000000000 keeps its value. A string counts as 0, and of several
  // numbers this property takes the first.
  const std::pair<const char*, double> cases[] = {
      {"- 5", -5},         {"+5", 5},
      {"017", 15},         {"08", 0},
      {"08.5", 8.5},       {"017e1", 170},
      {"0x1F", 31},        {"12UL", 12},
      {"1.5f", 1.5},       {".5", 0.5},
      {"1.", 1},           {"2E-1L", 0.2},
      {"3000000000", 3e9}, {"0x100000000", 2147483647},
      {"1e-999", 0},       {"\"7\"", 0},
      {"4,5", 4},
  };
  for (const auto& [literal, value] : cases) {
    const XORef handle = parse("<Handle><h>" + std::string(literal) + "</h></Handle>");
    ASSERT_TRUE(handle) << literal;
    EXPECT_THAT(getNumbers(handle, "h"), ElementsAre(value)) << literal;
  }
  // A real past the largest double would read as infinite, and could not be written back.
  EXPECT_THAT([&] { parse("<Handle><h>1e999</h></Handle>"); },
              testing::ThrowsMessage<std::exception>(testing::HasSubstr("Cannot read property 'h'")));
}

TEST_F(Reading, FindsTheNameOrLeavesItEmpty) {
  // Escapes and entities stay as written, and the name of a closing tag is not compared. Only the
  // first value of the first name element counts, so a number or an element there leaves the name
  // empty. A DOCTYPE takes the rest of its line with it; the newline in that case keeps the
  // closing QVObject tag out of its reach.
  const std::pair<const char*, const char*> cases[] = {
      {R"(<name>"a\"b","c"</name>)", R"(a\"b)"},
      {R"(<name x="1">L"wide"</other>)", "wide"},
      {"<name>\"<\n&lt;\"</name>", "<\n&lt;"},
      {R"(<!-- one --><name>"kept"</name><!-- two -->)", "kept"},
      {"<h>1</h><!DOCTYPE x><name>\"lost\"</name>\n", ""},
      {R"(<name>5,"late"</name>)", ""},
      {R"(<name><a></a></name><name>"second"</name>)", ""},
  };
  for (const auto& [content, name] : cases) {
    const XORef object = parse("<?xml version=\"1.0\"?>\n<QVObject>" + std::string(content) + "</QVObject>");
    ASSERT_TRUE(object) << content;
    EXPECT_EQ(getText(object, "name"), name);
  }
}

TEST_F(Reading, AnythingElseGivesEmpty) {
  for (const char* text : {"", "<Body></Body>", "<Shape><a></a></Shape>", "<Body><a/></Body>",
                           "<Body><a>text</a></Body>", "<Body><a>1e</a></Body>", "<Body><a>-\"x\"</a></Body>",
                           "<Body><a>1,</a></Body>", "<Body><a>1<b></b></a></Body>", "<Body x='1'><a></a></Body>",
                           "<Body><a></a></Body><Body></Body>", "<!DOCTYPE\nx><Body><a></a></Body>"}) {
    EXPECT_FALSE(parse(text)) << text;
  }
  EXPECT_FALSE(parseFile(folder_.path("absent.xml")));
  // The folder itself exists but is no file that can be read.
  EXPECT_FALSE(parseFile(folder_.path()));
}

TEST_F(Reading, AChildIsOfTheClassOfItsTagAndAnEmptyOneIsSkipped) {
  const XORef top = parse(R"(<Subsystem>
      <bodies><Body></Body><Shape><a></a></Shape><Ground><frame><Frame>1</Frame></frame></Ground></bodies>
      <grounds><Ground><frame><Frame></Frame><Body><mass>2</mass></Body></frame></Ground></grounds>
    </Subsystem>)");
  const XOVector bodies = getObjects(top, "bodies");
  // Only the Ground is left: the Body is empty and Shape is no known class. Reading goes by the
  // tag and not by the property, so a Ground may stand among bodies here, though setProperty
  // refuses one.
  ASSERT_EQ(bodies.size(), 1U);
  EXPECT_EQ(getObject(bodies[0], "frame")->getClass().name(), "Frame");
  EXPECT_THAT(getNumbers(getObject(getObjects(top, "grounds").at(0), "frame"), "mass"), ElementsAre(2));
}

TEST_F(Reading, AnyNumberResolvesUnlessItsTargetIsUnfit) {
  const XORef body = parse("<Body><frames>" + side(1, -1) + side(2, 2147483647) + side(3, 99) + side(4, 4) +
                           side(5, 6) + side(6, 5) + side(7, 8) +
                           R"(<Frame ref="-1"><a></a></Frame><Frame ref=" -1x" ref="99"><a></a></Frame>
                              <Frame ref="99999999999"><a></a></Frame><Body ref="8"><a></a></Body></frames></Body>)");
  const XOVector entries = getObjects(body, "frames");
  XOVector targets;
  for (size_t i = 0; i < 7; ++i) targets.push_back(getObject(entries.at(i), "connection"));
  // Side 1 finds the later of two frames numbered -1, " -1x" being read as -1. Side 2 finds the
  // number that saturates at 2147483647. Nothing carries 99, since only the first ref of an
  // element counts. Side 4 names itself, side 6 would close a loop with side 5, and side 7 names a
  // Body, which cannot be connected to.
  EXPECT_THAT(targets, ElementsAre(entries[8], entries[9], nullptr, nullptr, entries[5], nullptr, nullptr));
}

TEST_F(Reading, NoDocumentOverflowsTheStack) {
  const auto nested = [&](int levels) {
    return parse(repeated("<Subsystem><subsystems>", levels) + repeated("</subsystems></Subsystem>", levels));
  };
  // The limit is 1000 nested subsystems, and what is read at the limit must also be written and
  // read back.
  EXPECT_FALSE(nested(1001));
  XORef deepest = nested(1000);
  ASSERT_TRUE(deepest);
  EXPECT_TRUE(parse(emit(deepest)));
  const XORef document = create("DaxelXMLFile");
  setProperty(document, "subsystem", deepest);
  EXPECT_THROW(emit(document), GenericException) << "two levels too deep to be read back";
  // After 999 steps only the innermost subsystem is held. Its parents live through it, so letting
  // it go at the end of the test releases all the levels in one run.
  for (int level = 1; level < 1000; ++level) deepest = getObjects(deepest, "subsystems").at(0);

  // Each side holds the next, and the first is the last to go.
  std::string chain;
  // The last side refers to 100001, which nothing carries, so the chain ends there with an empty
  // connection.
  for (int i = 1; i <= 100000; ++i) chain += side(i, i + 1);
  const XORef holder = create("JointSide");
  // The parsed Body is a temporary, so after this statement the sides live only through holder's
  // connection.
  setProperty(holder, "connection", getObjects(parse("<Body><frames>" + chain + "</frames></Body>"), "frames").at(0));
}

TEST_F(Reading, DeclarationsThatNeverCloseAreNotSearchedForAgainAndAgain) {
  // A "<?" without "?>" on its line is a "<" and a skipped character; the line's last "?>" is looked for once.
  const int frames = 100000;
  // Each frame takes 23 characters, so the line is about 2.3 million long. Searching the rest of
  // it for each "<?" would read over 10^11 characters.
  const std::string line = "<Body><frames>" + repeated("<?Frame><a></a></Frame>", frames) + "</frames></Body>";
  const auto start = std::chrono::steady_clock::now();
  const XORef body = parse(line);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(body);
  EXPECT_EQ(getObjects(body, "frames").size(), static_cast<size_t>(frames));
  EXPECT_LT(elapsed.count(), 10) << "seconds; a search per declaration takes minutes";
}

TEST_F(Reading, ADamagedDocumentGivesEmptyOrAnObjectThatRoundTrips) {
  const std::string sound = readFile(kExample);
  // Each cut drops at least two characters, because a document that lacks only a final newline
  // would still be whole.
  for (size_t length = 0; length + 1 < sound.size(); length += 7) EXPECT_FALSE(parse(sound.substr(0, length)));

  const std::string marks = "<>/\"\\=,-!?.0189exL \n\xff";
  // The fixed seed and the plain remainders give the same damage on every platform, which the
  // standard distributions do not promise.
  std::mt19937 random(1);
  int accepted = 0;
  for (int trial = 0; trial < 500; ++trial) {
    std::string text = sound;
    for (int change = 0; change < 3; ++change) text[random() % text.size()] = marks[random() % marks.size()];
    if (const XORef object = parse(text)) {
      const std::string written = emit(object);
      // The comparison is with the first emitted text, not with the damaged one, which may spell
      // the same values differently.
      EXPECT_EQ(emit(parse(written)), written);
      ++accepted;
    }
  }
  // Without an accepted document the round trip above would never have been tried.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace test
