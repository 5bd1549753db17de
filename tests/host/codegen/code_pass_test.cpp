// A code pass, stopped or failing at any moment, against the set of files that it replaces.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include "host/codegen/code_pass.h"
#include "tests/support/diagram.h"
#include "tests/support/program.h"

namespace test {
namespace {

using Clock = std::chrono::steady_clock;
using Files = std::map<std::string, std::string>;
using testing::HasSubstr;

/// Every entry of the folder, hidden ones too, by name.
Files filesIn(const std::string& folder) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // A folder or a dangling link has no text to read, so it is listed as "(no file)". This lets
    // the failure cases below compare the folder while such an entry stands in it.
    files[entry.path().filename()] = std::filesystem::is_regular_file(entry) ? readFile(entry.path()) : "(no file)";
  }
  return files;
}

// `whole` holds a finished pass's output and `old` the same host::kCodeFiles names with
// placeholder text, so a folder with files from both equals neither map. The listing also shows
// hidden entries, so a temporary file left behind by a stopped pass fails the comparison too.
TEST(CodePass, LeavesTheOldSetOrTheWholeNewOneWhateverStopsIt) {
  const TemporaryFolder folder;
  const std::string model = folder.write("chain.json", longChain(300).text());
  const std::string code = folder.path("code");
  ASSERT_EQ(runTorvane({"codegen", model, "--out", code}).status, 0);
  const Files whole = filesIn(code);
  Files old;
  for (const char* name : host::kCodeFiles) old[name] = "old code";
  const auto writeOld = [&] {
    // Deleting the whole folder also clears what an earlier case left there, be it a folder, a
    // link or a read-only file in the place of rt_model.h.
    std::filesystem::remove_all(code);
    std::filesystem::create_directory(code);
    for (const auto& [name, text] : old) folder.write("code/" + std::string(name), text);
  };

  // Stopped at moments spread over a pass, from its start to past its end.
  const auto began = Clock::now();
  // Timed over a complete set, because the stopped passes replace one as well.
  ASSERT_EQ(runTorvane({"codegen", model, "--out", code}).status, 0);
  const auto pass = Clock::now() - began;
  constexpr int kMoments = 8;
  int newSets = 0;
  for (int moment = 0; moment <= kMoments; ++moment) {
    SCOPED_TRACE("stopped " + std::to_string(moment) + " eighths into the pass");
    writeOld();
    const pid_t child = startStoppable({torvaneProgram(), "codegen", model, "--out", code}, folder.path("err"));
    // With a pass of 400 ms the stops come at 0, 50, 100 and so on up to 400 ms. A child that has
    // already ended keeps its pid until waitpid, so the signal cannot reach another process.
    std::this_thread::sleep_for(pass * moment / kMoments);
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    const Files left = filesIn(code);
    EXPECT_TRUE(left == old || left == whole)
        << left.size() << " files, of which new: " << std::ranges::count_if(left, [&](const auto& file) {
             return whole.contains(file.first) && whole.at(file.first) == file.second;
           });
    newSets += left == whole ? 1 : 0;
  }
  // Nine new sets out of nine would mean that every pass finished before its signal, and the
  // comparisons above would have shown nothing about stopping.
  EXPECT_LT(newSets, kMoments + 1) << "no stop came during the pass";

  // Failing on one file, the pass names it and writes nothing.
  const std::string limited = "ulimit -f " + std::to_string(whole.at("rt_mechanism.c").size() / 1024 / 2);
  // The limit is half the size of rt_mechanism.c in KiB. Shells count it in blocks of 512 or 1024
  // bytes, so a file of 400 KiB meets a limit of 100 or 200 KiB, below its size either way.
  const struct {
    const char* failure;
    std::function<void()> prepare;
    // Words that go before the command. After sh -c and its script, the program becomes $0 and its
    // arguments $@, and exec runs it under the limit that the shell has set.
    Texts wrapper;
    std::string said;
  } failures[] = {
      {"a file past a limit on a file's size", [] {}, {"sh", "-c", limited + R"(; exec "$0" "$@")"}, code + "/rt_"},
      {"a folder in the file's place",
       [&] {
         std::filesystem::remove(code + "/rt_model.h");
         std::filesystem::create_directory(code + "/rt_model.h");
       },
       {},
       "Cannot write " + code + "/rt_model.h: Is a directory."},
      {"a link to a folder that does not exist",
       [&] {
         std::filesystem::remove(code + "/rt_model.h");
         std::filesystem::create_symlink(folder.path("absent/rt_model.h"), code + "/rt_model.h");
       },
       {},
       "Cannot write " + code + "/rt_model.h: No such file or directory."},
      {"a file that may not be replaced",
       [&] { std::filesystem::permissions(code + "/rt_model.h", std::filesystem::perms::owner_read); },
       {},
       geteuid() == 0 ? "" : "Cannot write " + code + "/rt_model.h: Permission denied."},
  };
  for (const auto& [failure, prepare, wrapper, said] : failures) {
    SCOPED_TRACE(failure);
    if (said.empty()) continue;  // the superuser may replace any file
    writeOld();
    prepare();
    // Listed after prepare(), which itself changes the folder, so any later difference comes from
    // the pass.
    const Files before = filesIn(code);
    const Outcome outcome = runTorvaneUnder(wrapper, {"codegen", model, "--out", code});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr(said));
    EXPECT_THAT(outcome.err, Not(HasSubstr("folder")));
    EXPECT_EQ(filesIn(code), before);
  }

  // A pass that waits for another says so, and then writes its whole set.
  writeOld();
  // The lock belongs to the open file, not to the process. Without O_CLOEXEC the child would
  // inherit the descriptor, and closing it here would not release the lock that the child waits
  // for.
  const int lock = open(code.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const pid_t child = startStoppable({torvaneProgram(), "codegen", model, "--out", code}, folder.path("err"));
  for (const auto since = Clock::now(); readFile(folder.path("err")).empty();) {
    ASSERT_LT(Clock::now() - since, std::chrono::seconds(60)) << "the pass does not say that it waits";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(readFile(folder.path("err")), "Waiting for another code pass into the folder \"" + code + "\" to end.\n");
  EXPECT_EQ(filesIn(code), old);
  // Closing the only descriptor releases the lock and lets the waiting pass go on.
  close(lock);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(filesIn(code), whole);
}

}  // namespace
}  // namespace test
