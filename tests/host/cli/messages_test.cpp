/*
 * Runs the program with commands that must fail and checks three things of each: the exit status,
 * a text that the message must contain, and texts that it must not. The cases are collected in one
 * table, some of them only when the user is not root, and a single loop at the end runs them.
 * Models and folders are made beforehand in a temporary folder, because the expected messages
 * quote their paths.
 */
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/diagram.h"
#include "tests/support/program.h"

namespace {

using namespace test;
using testing::HasSubstr;
using testing::Not;

/// Each message says what failed and why in the user's own words: what was given, never a part of the program.
TEST(Messages, SayWhatFailedAndWhyInTheUsersTerms) {
  const TemporaryFolder folder;
  const std::string model = folder.write("model.json", pendulum().text());
  // Writes a model whose force on the hinge is the given expression. Each case uses a file name of
  // its own, since all the files are written before the first command runs.
  const auto withSignal = [&](const std::string& file, const std::string& signal) {
    return folder.write(file, pendulum()
                                  .solver(R"("method": "rk4", "step": 0.001, "output_step": 0.1)")
                                  .actuate("Push", "Hinge", "R1", "force", {signal})
                                  .text());
  };
  std::filesystem::create_directory(folder.path("locked"));
  // Without the owner's write permission no file can be made in the folder, though it can still be
  // listed and entered.
  std::filesystem::permissions(folder.path("locked"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // /proc takes no new files from anyone, root too, who may write where permissions forbid it.
  const std::vector<std::string> closedFolders =
      geteuid() == 0 ? std::vector<std::string>{"/proc/"} : std::vector<std::string>{"/proc/", folder.path("locked/")};

  // Puts the program in front of the arguments. The cases hold whole commands because one of them
  // starts a shell that sets a limit first.
  const auto torvane = [](Texts arguments) {
    arguments.insert(arguments.begin(), torvaneProgram());
    return arguments;
  };
  // `notSaid` lists what would be misleading or too long, such as a function's name, a path inside
  // the model, or the whole of a huge expression.
  struct Case {
    std::string what;
    Texts arguments;  ///< the whole command
    int status;
    std::string said;
    std::vector<std::string> notSaid;
  };
  // Status 2 stands for wrong usage and 1 for a run that failed. The nested expression has 100,000
  // brackets and one letter, hence 100001 bytes in its message. In the last case the steps are
  // 0.001 long, so the first one past 0.0145 is at 0.015, and the message must not show the
  // rounding error of the summed time.
  std::vector<Case> cases = {
      {"an unknown command", torvane({"foo", model}), 2, R"(There is no command "foo")", {}},
      {"an unknown option where the model is left out",
       torvane({"simulate", "-m.json"}),
       2,
       "-m.json",
       {"MODEL is required"}},
      {"an unknown option where the command is left out",
       torvane({"--bogus"}),
       2,
       "--bogus",
       {"subcommand", "no command"}},
      {"an output beside which no file can be made",
       torvane({"simulate", model, "--out", "/proc/version"}),
       1,
       "/proc/version: cannot be written: ",
       {"No such file"}},
      {"the viewer's record there",
       torvane({"simulate", model, "--viewer", "/proc/version"}),
       1,
       "/proc/version: cannot be written: ",
       {"No such file", "mech_vzdraw", "function"}},
      {"a long expression that cannot be read",
       torvane({"simulate", withSignal("nested.json", std::string(100'000, '(') + "t")}),
       1,
       R"("Signal": the expression of 100001 bytes that begins "((((()",
       {std::string(100, '(')}},
      {"a long name that the reason quotes",
       torvane({"simulate", withSignal("name.json", std::string(100'000, 'x'))}),
       1,
       R"(that begins "xxxxx)",
       {std::string(300, 'x')}},
      {"a time that the steps reach with rounding",
       torvane({"simulate", withSignal("late.json", "t < 0.0145 ? 0 : sqrt(-1)")}),
       1,
       "at t = 0.015.",
       {"0.0150000"}},
  };
  // The folder is quoted in the message just as it was given, trailing slash included.
  for (const std::string& closed : closedFolders) {
    cases.push_back({"code into " + closed,
                     torvane({"codegen", model, "--out", closed}),
                     1,
                     "Cannot write into the folder \"" + closed + "\":",
                     {"//", "m/Ground", "No such file"}});
  }
  // A file that cannot be written once the folder has been found good: past a limit on a file's size, or one that may
  // not be replaced.
  const std::string small = folder.path("small");
  // The limit applies to the shell and to the program that `exec` puts in its place. Only the
  // start of the file name is expected, so the case does not depend on which generated file is the
  // first to grow too large.
  cases.push_back({"code past a limit on a file's size",
                   {"sh", "-c", R"(ulimit -f 8; exec "$0" "$@")", torvaneProgram(), "codegen", model, "--out", small},
                   1,
                   "Cannot write " + small + "/rt_",
                   {"//", "m/Ground", "function"}});
  // Root may write to a file whatever its permissions, so this case would not fail for root.
  if (geteuid() != 0) {
    const std::string fixed = folder.path("fixed");
    std::filesystem::create_directory(fixed);
    folder.write("fixed/rt_mechanism_map.c", "");
    // The folder stays writable and only this file is read-only. A new file could be made beside
    // it and moved over it, so the refusal has to come from the file's own permissions.
    std::filesystem::permissions(fixed + "/rt_mechanism_map.c", std::filesystem::perms::owner_read);
    cases.push_back({"code over a file that may not be replaced",
                     torvane({"codegen", model, "--out", fixed}),
                     1,
                     "Cannot write " + fixed + "/rt_mechanism_map.c: Permission denied.",
                     {"//", "m/Ground"}});
  }
  // The trace names the case in a failure, and the checks do not stop the loop, so one run shows
  // every message that is off.
  for (const auto& [what, arguments, status, said, notSaid] : cases) {
    SCOPED_TRACE(what);
    const Outcome outcome = runProgram(arguments);
    EXPECT_EQ(outcome.status, status) << outcome.err;
    EXPECT_THAT(outcome.err, HasSubstr(said));
    for (const std::string& unwanted : notSaid) EXPECT_THAT(outcome.err, Not(HasSubstr(unwanted)));
  }
}

}  // namespace
