/*
 * Pins down the services that the host stands on: arrays, messages, string helpers, file writing,
 * interpreter calls, feature switches and plug-ins. The file tests work in a fresh temporary
 * folder, which they remove at their end, and list its entries to find out whether a temporary
 * file is there. The interpreter tests register small functions that fail in different ways and
 * call them by name, as a script would.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <numerion/hq.h>
#include <numerion/interpreter.h>
#include <numerion/kub.h>
#include <numerion/switches.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(Arrays, ADuplicateSharesNothingWithItsSource) {
  NyPtr cell = nyCreateCellMatrix(1, 2);
  nySetCell(cell.get(), 1, nyCreateString("inner"));
  NyPtr source = nyCreateStructMatrix(2, 1, {"a", "b"});
  nySetField(source.get(), 1, "a", std::move(cell));

  const NyPtr copy = nyDuplicateArray(source.get());
  // The source goes before the copy is read, so the nested cell and its text must have been copied
  // too, not just the outer struct.
  source.reset();
  EXPECT_EQ(nyArrayToString(nyGetCell(nyGetField(copy.get(), 1, "a"), 1)), "inner");
  // Reading is lenient where writing is not: an unset field and an index past the two elements
  // both give null, while setting an unknown field throws.
  EXPECT_EQ(nyGetField(copy.get(), 0, "b"), nullptr);
  EXPECT_EQ(nyGetField(copy.get(), 2, "a"), nullptr);
  EXPECT_THROW(nySetField(copy.get(), 0, "c", nullptr), NumerionError);
}

TEST(Arrays, ASparseMatrixHasElementsOnlyOnceItIsFull) {
  // An entry is row, column and value, counted from 0. The full matrix is stored by columns, so an
  // entry lands at row + 2 * column: 0.1 at 1 and -7 at 0 + 2 * 2 = 4.
  const NyPtr sparse = nyCreateSparse(2, 3, {{1, 0, 0.1}, {0, 2, -7}});
  EXPECT_EQ(nyGetPr(sparse.get()), nullptr);
  const NyPtr full = inEvaluate("full", {sparse.get()});
  EXPECT_THAT(std::vector(nyGetPr(full.get()), nyGetPr(full.get()) + 6), ElementsAre(0, 0.1, 0, 0, -7, 0));
  EXPECT_EQ(nyArrayToString(inEvaluate("arr2txt", {full.get()}).get()), "[0 0 -7;0.1 0 0]");
}

TEST(Messages, AreFoundByIdAndNeverRescanTheirArguments) {
  static constexpr uint32_t kIds[] = {0x70001, 0x70004};
  static constexpr const char* kTexts[] = {"first", "%s and %i%s: 100%"};
  hq_mem_add_primary_message_table(hqGetMemoryContext(), {2, 7, kIds, kTexts, kTexts});

  const std::vector<std::string> arguments{"%s", "28"};
  // The first argument is itself "%s" and is copied as plain text. The 28 fills %i, the third
  // placeholder finds no argument and becomes nothing, and the lone % at the end stays.
  EXPECT_EQ(hq_sprintm(hqGetMessageContext(), 0x70004, arguments), "%s and 28: 100%");
  // The limit counts the characters of the result: "%s and" is exactly 6.
  EXPECT_EQ(hq_sprintm(hqGetMessageContext(), 0x70004, arguments, 6), "%s and");
  // This id lies between the two in the table, so a lookup that settled for a neighbour would be
  // noticed.
  EXPECT_EQ(hq_get_message(hqGetMessageContext(), 0x70002), nullptr);
}

TEST(Utilities, CompareWithoutCaseAndHashInPieces) {
  EXPECT_EQ(hqStrcmpi("Rad/S", "rad/s"), 0);
  EXPECT_LT(hqStrcmpi("m", "MM"), 0);
  EXPECT_EQ(hqStrncmpi("MILLIMETER", "mi", 2), 0);
  // The first argument carries the hash so far, so a path can be hashed piece by piece without
  // being joined.
  EXPECT_EQ(hq_hash_string(hq_hash_string(0, "model/"), "Ground"), hq_hash_string(0, "model/Ground"));
  EXPECT_NE(hq_hash_string(0, "ab"), hq_hash_string(0, "ba"));
}

std::string contentOf(const std::filesystem::path& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

TEST(Files, ReplaceTheTargetWholeOnlyOnCommitAndKeepItsModeAndLinks) {
  std::string pattern = std::filesystem::temp_directory_path() / "torvane-XXXXXX";
  // mkdtemp writes the folder's name over the X's in place, which is why the pattern is a string
  // that can be changed.
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const std::filesystem::path target = folder / "target";
  const std::filesystem::path link = folder / "link";
  std::ofstream(target) << "old";
  std::filesystem::permissions(target, std::filesystem::perms(0640));
  std::filesystem::create_symlink(target, link);
  // The target and the link make two entries; a third would be a temporary file left behind.
  const auto entries = [&] {
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  };

  HqFileWriter discarded;
  ASSERT_TRUE(discarded.open(link) && discarded.write("new"));
  discarded.discard();
  EXPECT_EQ(contentOf(target), "old");
  EXPECT_EQ(entries(), 2);

  HqFileWriter committed;
  ASSERT_TRUE(committed.open(link) && committed.write("new"));
  EXPECT_EQ(contentOf(target), "old");
  EXPECT_TRUE(committed.commit());
  EXPECT_EQ(contentOf(target), "new");
  // The writer was given the link, yet the new text is in the target. Replacing the path as given
  // would have put a plain file where the link was.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(entries(), 2);

  // A link to a file yet to be made, relative to the link's own folder, makes that file and stays a link.
  std::filesystem::create_directory(folder / "deeper");
  const std::filesystem::path ahead = folder / "deeper" / "ahead";
  std::filesystem::create_symlink("../made", ahead);
  HqFileWriter through;
  ASSERT_TRUE(through.open(ahead) && through.write("made") && through.commit());
  EXPECT_TRUE(std::filesystem::is_symlink(ahead));
  EXPECT_EQ(contentOf(folder / "made"), "made");

  // A loop of links is refused as opening it would be.
  std::filesystem::create_symlink("loop", folder / "loop");
  HqFileWriter looped;
  EXPECT_FALSE(looped.open(folder / "loop"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "loop"));

  // A device is written in place, and says when it is full.
  HqFileWriter full;
  // The write reports success, and the full device shows only at commit. A caller that checks its
  // writes alone would take the text as stored.
  ASSERT_TRUE(full.open("/dev/full") && full.write("text"));
  EXPECT_FALSE(full.commit());
  EXPECT_EQ(errno, ENOSPC);
  std::filesystem::remove_all(folder);
}

TEST(Files, WriteANameAsLongAsTheFolderAllowsBesideAHiddenTemporaryThatFits) {
  std::string pattern = std::filesystem::temp_directory_path() / "torvane-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern.data());
  const auto longest = static_cast<std::size_t>(pathconf(folder.c_str(), _PC_NAME_MAX));
  // Beyond the part of the name it keeps, the temporary's name has two dots and six more
  // characters. Where a folder allows 255 bytes, 247 are left for that part.
  const std::size_t room = longest - std::string(
                                         ".."
                                         "XXXXXX")
                                         .size();
  // A name, and how much of it the temporary file's name keeps: never part of a character.
  const std::pair<std::string, std::size_t> names[] = {{"rows.csv", 8},
                                                       {std::string(room, 'a'), room},
                                                       {std::string(room + 1, 'b'), room},
                                                       {std::string(longest, 'c'), room},
                                                       {std::string(room - 1, 'd') + "\u00e9\u00e9\u00e9", room - 1}};
  // In the last name the accented letters take two bytes each in UTF-8. A cut after room bytes
  // would halve the first of them, so one byte fewer is kept.
  for (const auto& [name, kept] : names) {
    SCOPED_TRACE(name.size());
    HqFileWriter file;
    ASSERT_TRUE(file.open(folder / name) && file.write("text"));
    std::vector<std::string> temporaries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      temporaries.push_back(entry.path().filename());
    }
    // The temporary is the only entry, so the target itself does not exist until commit.
    ASSERT_EQ(temporaries.size(), 1U);
    EXPECT_EQ(temporaries[0].substr(0, kept + 2), "." + name.substr(0, kept) + ".");
    EXPECT_EQ(temporaries[0].size(), kept + 8);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(contentOf(folder / name), "text");
    // The next round again expects a single entry in the folder.
    std::filesystem::remove(folder / name);
  }
  std::filesystem::remove_all(folder);
}

TEST(Files, NameADescriptorOfTheProcessThroughEachFolderThatShowsThem) {
  std::string pattern = std::filesystem::temp_directory_path() / "torvane-XXXXXX";
  const std::filesystem::path folder = mkdtemp(pattern.data());
  std::filesystem::create_symlink("/dev/stderr", folder / "errors");
  const std::string process = "/proc/" + std::to_string(getpid());
  // The number comes from an entry in a folder of the process's or its thread's descriptors, or
  // from a link that leads to one. The folder itself, fdinfo and an ordinary folder that happens
  // to be called fd give -1.
  const std::pair<std::string, int> paths[] = {
      {"/dev/stdout", 1},
      {"/dev/fd/7", 7},
      {"/proc/self/fd/0", 0},
      {process + "/fd/3", 3},
      {"/proc/thread-self/fd/12", 12},
      {process + "/task/" + std::to_string(gettid()) + "/fd/2", 2},
      {folder / "errors", 2},
      {"/dev/null", -1},
      {"/proc/self/fd", -1},
      {"/proc/self/fdinfo/1", -1},
      {folder / "fd" / "1", -1},
  };
  for (const auto& [path, descriptor] : paths) {
    EXPECT_EQ(hqDescriptorNamed(path), descriptor) << path;
  }

  // Written at the end of a file that the descriptor appends to, which stays open.
  const std::filesystem::path log = folder / "log";
  std::ofstream(log) << "keep\n";
  const int appending = open(log.c_str(), O_WRONLY | O_APPEND);
  HqFileWriter file;
  ASSERT_TRUE(file.open("/dev/fd/" + std::to_string(appending)) && file.write("more\n") && file.commit());
  EXPECT_EQ(contentOf(log), "keep\nmore\n");
  // Closing succeeds only if the writer has left the caller's descriptor open.
  EXPECT_EQ(close(appending), 0);
  std::filesystem::remove_all(folder);
}

TEST(Interpreter, TrapsEveryFailureAndLeavesTheOutputsAlone) {
  // A result is set before the error is raised, so the trap has to drop it to leave the output
  // null.
  const InScopedFunction raises("raises", [](const InCall& call) {
    call.setResult(nyCreateDoubleScalar(1));
    nyErrMsgTxt("no good");
  });
  // An int is no std::exception and carries no message, hence the "Unknown" expected below.
  const InScopedFunction throws("throws", [](const InCall&) { throw 1; });
  const InScopedFunction silent("silent", [](const InCall&) {});

  const std::pair<const char*, const char*> failures[] = {
      {"raises", "no good"}, {"throws", "Unknown"}, {"silent", "output"}, {"absent", "absent"}, {"full", "missing"}};
  for (const auto& [name, reason] : failures) {
    std::array<NyPtr, 1> outputs;
    EXPECT_NE(inCallFcnWithTrap(outputs, {}, name), 0) << name;
    EXPECT_THAT(nyGetLastErrMsg(), HasSubstr(reason));
    EXPECT_EQ(outputs[0], nullptr);
  }
  // With no output asked for, setting none is no failure, unlike in the loop above.
  EXPECT_EQ(inCallFcnWithTrap({}, {}, "silent"), 0);
}

TEST(Switches, StoreAValueOrCallTheirHandler) {
  svRegisterFeature("Bits", 12);
  const NyPtr bits = nyCreateString("Bits");
  // Setting a feature returns the value it had before: 12 comes back while 6 is stored. The
  // refused 1e30 after it leaves that 6 in place.
  EXPECT_EQ(nyGetScalar(inEvaluate("feature", {bits.get(), nyCreateDoubleScalar(6).get()}).get()), 12);
  EXPECT_THROW(inRun("feature", {bits.get(), nyCreateDoubleScalar(1e30).get()}), NumerionError);
  EXPECT_EQ(svIsFeatureEnabled("Bits"), 6);

  svRegisterFeature("Echo", 0, [](const InCall& call) {
    // The handler sees only what follows the feature's name, so its text 0 is "Bits". Called with
    // the name alone it sets no result, and the caller gets an empty array instead of an error.
    if (!call.inputs.empty()) call.setResult(nyCreateString(call.text(0)));
  });
  const NyPtr echo = nyCreateString("Echo");
  EXPECT_EQ(nyArrayToString(inEvaluate("feature", {echo.get(), bits.get()}).get()), "Bits");
  EXPECT_TRUE(nyIsEmpty(inEvaluate("feature", {echo.get()}).get()));
}

TEST(Plugins, AMissingOneIsAnError) { EXPECT_THROW(KubPlugin("absent"), NumerionError); }

}  // namespace
