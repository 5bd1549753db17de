/*
 * Runs the `assembly` command as a separate process and checks the outline it prints, the copy it
 * writes with --out, its status and its messages. Inputs are the crank example or documents put
 * together as strings in a temporary folder. The tests also hold the command to a memory limit, to
 * escaping control bytes in what it prints, and to leaving an existing output alone when the input
 * is refused.
 */
#include <gmock/gmock.h>

#include "tests/support/program.h"

namespace test {
namespace {

// Absolute, through the source folder, so the tests do not depend on the directory they are
// started from.
constexpr const char* kExample = TORVANE_SOURCE_DIR "/examples/crank_assembly.xml";

TEST(AssemblyCommand, OutlinesADocumentAndWritesItBackByteForByte) {
  const TemporaryFolder folder;
  const Outcome outcome = runTorvane({"assembly", kExample, "--out", folder.path("copy.xml")});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The copy can only match byte for byte while the example itself keeps the writer's layout and
  // number format. An edit by hand that changes only the spacing would break this.
  EXPECT_EQ(readFile(folder.path("copy.xml")), readFile(kExample));
  EXPECT_EQ(outcome.out, R"(DaxelXMLFile "crank_assembly"
  Subsystem "Engine"
    Body "Crank", mass 0.35 kg
      Frame "CS1"
      Frame "CS2"
    SimpleJoint "Main bearing"
      base -> Engine/Case/Journal
      follower -> Engine/Crank/CS1
      Primitive "R1"
    SimpleJoint "Crank pin"
      base -> Engine/Crank/CS2
      follower -> Engine/Linkage/Big end/outside
      Primitive "R1"
    Ground "Case"
      Frame "Journal"
    Subsystem "Linkage"
      Body "Rod", mass 0.12 kg
        Frame "CS1"
      Joint "Bolts"
        base -> Engine/Linkage/Big end/inside
        follower -> Engine/Linkage/Rod/CS1
        Primitive "W"
      Port "Big end"
)");
}

// Input and output are one file here, so the document must be read in full before its replacement
// takes its place.
TEST(AssemblyCommand, WritesADocumentBackOverItself) {
  const TemporaryFolder folder;
  const std::string document = folder.write("document.xml", readFile(kExample));
  const Outcome outcome = runTorvane({"assembly", document, "--out", document});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, runTorvane({"assembly", kExample}).out);
  EXPECT_EQ(readFile(document), readFile(kExample));
}

TEST(AssemblyCommand, WritesTheOutlineAsItIsMade) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "The sanitizer's shadow memory counts against the limit.";
#endif
  // Every side names the one long frame: 128 MB of outline from a document of 230 kB.
  constexpr int kJoints = 640;
  // Each use of this text makes the outline print the whole path of frame 1, about 100 kB, while
  // the document grows by less than a hundred bytes.
  const std::string side = R"(<JointSide><connection><Frame ref = "1"></Frame></connection></JointSide>)";
  std::string document =
      R"(<DaxelXMLFile><subsystem><Subsystem><name>"S"</name><bodies><Body><name>"B"</name><frames>)";
  document +=
      R"(<Frame ref = "1"><name>")" + std::string(100'000, 'F') + R"("</name></Frame></frames></Body></bodies>)";
  document += "<joints>";
  for (int i = 0; i < kJoints; ++i) {
    document += "<Joint><base>" + side + "</base><follower>" + side + "</follower></Joint>\n";
  }
  document += "</joints></Subsystem></subsystem></DaxelXMLFile>\n";
  const TemporaryFolder folder;

  // 64 MB of data could hold half the outline at most.
  const Outcome outcome = runTorvaneUnder({"sh", "-c", R"(ulimit -d 65536 && exec "$0" "$@" > /dev/null)"},
                                          {"assembly", folder.write("long.xml", document)});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
}

TEST(AssemblyCommand, EscapesWhatATerminalWouldActOnInTheOutlineAndInMessages) {
  // `held` goes into the document as it stands, and `shown` is what the outline must print for it.
  struct Text {
    std::string held;
    std::string shown;
  };
  // Control bytes and bytes that are not well-formed UTF-8 must come out as escapes, byte by byte;
  // well-formed letters and symbols stay. C2 9B is well formed but encodes a control character, so
  // it is escaped too. In the first text an unescaped line break would pass for a further body of
  // the outline.
  const Text texts[] = {
      {"Fake\n  Body \\\"Fake\\\", mass 99 kg", R"(Fake\n  Body \"Fake\", mass 99 kg)"},
      {"\x1b[31mred\r\t\x01\x7f", R"(\x1b[31mred\r\t\x01\x7f)"},
      {"Gr\xc3\xb6\xc3\x9f \xe2\x9c\x93 \xf0\x9f\x94\xa9", "Gr\xc3\xb6\xc3\x9f \xe2\x9c\x93 \xf0\x9f\x94\xa9"},
      {"C1 \xc2\x9b[2J", R"(C1 \xc2\x9b[2J)"},
      {"stray \xff \x80, overlong \xc0\xaf, surrogate \xed\xa0\x80, beyond \xf4\x90\x80\x80",
       R"(stray \xff \x80, overlong \xc0\xaf, surrogate \xed\xa0\x80, beyond \xf4\x90\x80\x80)"},
      {"cut \xe2\x9c", R"(cut \xe2\x9c)"},
  };
  std::string document = R"(<DaxelXMLFile><subsystem><Subsystem><name>"S"</name><bodies>)";
  std::string outline = "DaxelXMLFile \"\"\n  Subsystem \"S\"\n";
  for (const Text& text : texts) {
    // The text serves as name and as mass unit, since both reach the outline. No mass is given,
    // which shows as 0.
    document += "<Body><name>\"" + text.held + "\"</name><massUnits>\"" + text.held + "\"</massUnits></Body>\n";
    outline += "    Body \"" + text.shown + "\", mass 0 " + text.shown + "\n";
  }
  // The joint refers to frame 1 before the ground that holds the frame appears, so the reference
  // must be resolved to something later in the document. The joint has no follower, which the
  // outline shows as "nothing".
  document += R"(</bodies><joints><Joint><name>"J"</name><base><JointSide><connection><Frame ref = "1"></Frame>)"
              "</connection></JointSide></base></Joint></joints><grounds><Ground><name>\"G\x1b\"</name><frame>"
              "<Frame ref = \"1\"><name>\"a\nb\"</name></Frame></frame></Ground></grounds>"
              "</Subsystem></subsystem></DaxelXMLFile>\n";
  outline += R"(    Joint "J"
      base -> S/G\x1b/a\nb
      follower -> nothing
    Ground "G\x1b"
      Frame "a\nb"
)";
  const TemporaryFolder folder;
  const std::string input = folder.write("names.xml", document);
  const std::string copy = folder.path("copy.xml");
  const Outcome outcome = runTorvane({"assembly", input, "--out", copy});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, outline);
  // The document keeps them as they are.
  EXPECT_THAT(readFile(copy), testing::HasSubstr("<name>\"a\nb\"</name>"));
  // The copy gives the same outline, so escaping is done on printing only and never enters the
  // document.
  EXPECT_EQ(runTorvane({"assembly", copy}).out, outline);

  // Messages made here and in the plug-in alike.
  const std::pair<std::vector<std::string>, std::string> refusals[] = {
      {{"assembly", folder.path("absent\n\x1b[2J.xml")}, R"(absent\n\x1b[2J.xml)"},
      {{"assembly", input, "--out", folder.path("absent\x1b[2J/copy.xml")}, R"(absent\x1b[2J/copy.xml)"},
  };
  for (const auto& [arguments, shown] : refusals) {
    const Outcome refused = runTorvane(arguments);
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(refused.err, testing::HasSubstr(shown));
    // Finding the escaped form is not enough: the raw byte must not stand elsewhere in the message
    // either.
    EXPECT_EQ(refused.err.find('\x1b'), std::string::npos) << refused.err;
  }
}

TEST(AssemblyCommand, RefusesAMissingOrMalformedFileAndKeepsTheOutput) {
  const TemporaryFolder folder;
  const std::string kept = folder.write("kept.xml", "kept");
  const std::string absent = folder.path("absent.xml");
  const std::string cut = folder.write("cut.xml", "<Body><name>");
  // A number past the largest double would read as infinite, and could not be written back.
  const std::string overflowing = folder.write("overflowing.xml", "<Body><name>\"B\"</name><mass>1e309</mass></Body>");
  // Each pair is an input and what the message must contain: the path for a file that is absent or
  // cut short, the property for a number out of range.
  const std::pair<std::string, std::string> refusals[] = {
      {absent, absent}, {cut, cut}, {overflowing, "Cannot read property 'mass'"}};
  for (const auto& [input, said] : refusals) {
    // All the runs aim at the same existing file, so one look at the end shows that none of them
    // replaced it.
    const Outcome outcome = runTorvane({"assembly", input, "--out", kept});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_THAT(outcome.err, testing::HasSubstr(said));
  }
  EXPECT_EQ(readFile(kept), "kept");
}

TEST(AssemblyCommand, AFailedWriteIsAnError) {
  const TemporaryFolder folder;
  // The folder `absent` is never made, and the command is expected to fail rather than create it.
  const std::string out = folder.path("absent/copy.xml");
  const Outcome outcome = runTorvane({"assembly", kExample, "--out", out});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.err, testing::HasSubstr(out));
}

}  // namespace
}  // namespace test
