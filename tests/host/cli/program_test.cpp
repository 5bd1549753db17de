/*
 * Runs the built program as a user would, through the shell where limits, signals or closed
 * streams are needed, and checks status, messages and files. Most tests write a model into the
 * fixture's temporary folder, start the program and read back its rows, viewer record or generated
 * code. A recurring rule is that a refused run, or a failed write, leaves existing files as they
 * were and no temporary file behind. Interrupted runs are held to keeping whole rows and records.
 * The tests that count folder entries depend on exactly which files they made before.
 */
#include "tests/support/program.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "host/codegen/code_pass.h"
#include "tests/support/run.h"

namespace {

using namespace test;
using testing::AllOf;
using testing::HasSubstr;

class Program : public testing::Test {
 protected:
  // Writes the diagram as model.json and puts the command and that path before the options. A
  // second call in the same test overwrites the model of the first.
  Outcome run(const std::string& command, const Diagram& diagram, Texts options = {}) const {
    options.insert(options.begin(), {command, folder.write("model.json", diagram.text())});
    return runTorvane(options);
  }

  // GoogleTest makes a new fixture for each test, so no test sees the files of another.
  TemporaryFolder folder;
};

TEST_F(Program, BadUsageHasAStatusOfItsOwn) {
  // In turn: no command, an unknown one, a missing model, one argument too many, and an option
  // that `trim` does not take.
  for (const Texts& arguments : {Texts{}, {"fly"}, {"simulate"}, {"simulate", "a", "b"}, {"trim", "a", "--out", "b"}}) {
    const Outcome outcome = runTorvane(arguments);
    EXPECT_EQ(outcome.status, 2) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(runTorvane({"--help"}).status, 0);

  // A file that cannot be found is a failed run, status 1, and not wrong usage, status 2.
  const Outcome missing = runTorvane({"simulate", folder.path("none.json")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("none.json"));
}

TEST_F(Program, NumbersReadBackExactlyFromEitherOutput) {
  const Outcome printed = run("simulate", pendulum());
  // The difference must be exactly 0 against a run made inside the test, so the printed digits
  // have to identify each double and not merely come close.
  EXPECT_EQ(largestDifference(simulate(pendulum()), Table::fromCsv(printed.out)), 0);

  EXPECT_EQ(run("simulate", pendulum(), {"--out", folder.path("rows.csv")}).out, "");
  EXPECT_EQ(readFile(folder.path("rows.csv")), printed.out);
}

TEST_F(Program, AwkwardColumnNamesAreQuoted) {
  // The sensor is called a,"b". In the header the inner quotes are doubled, and the outer pair
  // also encloses the ".Angle" that is added to the name.
  const Outcome outcome = run("simulate", pendulum().senseJoint("a,\"b\"", "Hinge", "R1", {"Angle"}));
  EXPECT_THAT(outcome.out, testing::StartsWith("time,Swing.Angle,Swing.ArcVelocity,\"a,\"\"b\"\".Angle\"\n"));
}

TEST_F(Program, ARefusedModelShowsEveryErrorAndLeavesTheFileAlone) {
  const std::string out = folder.write("rows.csv", "precious");
  // Two blocks are wrong at once. Each error must appear with the path of its block, so the
  // program may not stop at the first.
  const Outcome outcome = run(
      "simulate", pendulum().set("Rod", R"("Mass": [1, 2])").set("Ground1", R"("CoordPosition": 1)"), {"--out", out});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.err, AllOf(HasSubstr("'Mass'.\n  m/Rod\n"), HasSubstr("ground location.\n  m/Ground1\n")));
  EXPECT_EQ(readFile(out), "precious");
}

TEST_F(Program, RowsBeforeAFailureAreKept) {
  // The force stops being a number once t passes 0.25. The run fails there, but the three rows
  // from before must still reach the file.
  const Outcome outcome = run("simulate", pendulum().actuate("Motor", "Hinge", "R1", "force", {"sqrt(0.25 - t)"}),
                              {"--out", folder.path("rows.csv")});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(Table::fromCsv(readFile(folder.path("rows.csv"))).size(), 3U);
}

TEST_F(Program, AFailedWriteIsAnError) {
  for (const char* option : {"--out", "--viewer"}) {
    // One path opens and then fails on writing, the other cannot be opened at all. Both must give
    // the same kind of message.
    for (const std::string& path : {std::string("/dev/full"), folder.path("no/such/folder")}) {
      const Outcome outcome = run("simulate", pendulum(), {option, path});
      EXPECT_EQ(outcome.status, 1) << option << ' ' << path;
      EXPECT_THAT(outcome.err, HasSubstr(path + ": cannot be written"));
    }
  }
}

TEST_F(Program, RefusesAnOutputOverTheInputOrAnotherOutputBeforeWriting) {
  const std::string text = pendulum().text();
  const std::string model = folder.write("model.json", text);
  const std::string link = folder.path("link.json");
  std::filesystem::create_symlink(model, link);
  const std::string view = folder.path("view");
  // A link to a file that does not exist yet. Looking up existing files cannot tell that `ahead`
  // and `view` are the same place, so the link has to be followed by name.
  const std::string ahead = folder.path("ahead");
  std::filesystem::create_symlink("view", ahead);
  // The same file is reached by its own name, through a link, by another spelling of the path, and
  // through the standard streams. The folder of the last two standard-stream cases does not
  // matter, as the streams are compared themselves.
  const struct {
    Texts arguments;
    const char* says;
  } cases[] = {
      {{"simulate", model, "--out", model}, "--out would overwrite the file being read"},
      {{"simulate", link, "--viewer", folder.path("./model.json")}, "--viewer would overwrite the file being read"},
      {{"check", model, "--viewer", link}, "--viewer would overwrite the file being read"},
      {{"simulate", model, "--out", view, "--viewer", folder.path(".") + "/view"}, "would write the same file"},
      {{"simulate", model, "--out", ahead, "--viewer", view}, "would write the same file"},
      {{"simulate", model, "--viewer", "/dev/stdout"}, "--viewer and standard output would write the same file"},
      {{"assembly", TORVANE_SOURCE_DIR "/examples/crank_assembly.xml", "--out", "/dev/stdout"},
       "--out and standard output would write the same file"},
      {{"simulate", model, "--out", "/dev/stderr"}, "--out and standard error would write the same file"},
  };
  for (const auto& [arguments, says] : cases) {
    SCOPED_TRACE(arguments.back());
    const Outcome outcome = runTorvane(arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr(says));
    EXPECT_EQ(readFile(model), text);
    // `view` must not even be created empty: the refusal comes before any output is opened.
    EXPECT_FALSE(std::filesystem::exists(view));
  }
}

/// Everything under a folder: where each link leads, and a digest of what each file holds.
std::map<std::string, std::string> contentsOf(const std::string& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    // Links are recorded by where they lead, and are looked at first because reading one would
    // give its target's content. A link replaced by a file of equal content thus still counts as a
    // change.
    contents[entry.path()] = entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry.path()).string()
                                                : std::to_string(std::hash<std::string>{}(readFile(entry.path())));
  }
  return contents;
}

TEST_F(Program, RefusesOutputsThatMeetThroughALinkedFolderOrInTheCodeFolderBeforeWriting) {
  const std::string text = pendulum().text();
  const std::string model = folder.write("m.json", text);
  std::filesystem::create_directories(folder.path("d1/d2"));
  // L leads to d1/d2, so the system takes L/.. as d1, while shortening the path as text would give
  // the outer folder. The cases below tell the two apart.
  std::filesystem::create_directory_symlink("d1/d2", folder.path("L"));
  std::filesystem::create_symlink("o.csv", folder.path("d1/ahead"));
  const std::string named = folder.write("d1/rt_mechanism_map.c", text);
  std::filesystem::create_directory(folder.path("code"));
  // One of the names that code is written under leads to the model, so writing the code would
  // overwrite its own input.
  std::filesystem::create_symlink("../m.json", folder.path("code/rt_model.h"));
  std::filesystem::create_directory(folder.path("twice"));
  // Two generated names lead to one file here, so the second would be written over the first.
  std::filesystem::create_symlink("rt_prelude.h", folder.path("twice/rt_mechanism.h"));
  const struct {
    Texts arguments;
    std::string says;
  } cases[] = {
      // The system finds L/.. through the link, in d1.
      {{"simulate", model, "--out", folder.path("L/../o.csv"), "--viewer", folder.path("d1/o.csv")},
       "--out and --viewer would write the same file"},
      {{"simulate", model, "--out", folder.path("d1//./o.csv"), "--viewer", folder.path("L/../ahead")},
       "--out and --viewer would write the same file"},
      {{"codegen", model, "--out", folder.path("code")}, "code/rt_model.h: --out would overwrite the file being read"},
      {{"codegen", named, "--out", folder.path("L/..")},
       "L/../rt_mechanism_map.c: --out would overwrite the file being read"},
      {{"codegen", model, "--out", folder.path("twice")}, "--out would write the same file twice"},
  };
  // One snapshot serves all the cases, since each must leave every file and link unchanged.
  const auto before = contentsOf(folder.path());
  for (const auto& [arguments, says] : cases) {
    SCOPED_TRACE(arguments[3]);
    const Outcome outcome = runTorvane(arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr(says));
    EXPECT_EQ(contentsOf(folder.path()), before);
  }

  // Outputs in two folders are two, whichever way they are spelt.
  EXPECT_EQ(
      runTorvane({"simulate", model, "--out", folder.path("L/../o.csv"), "--viewer", folder.path("o.csv")}).status, 0);
  // The output given as L/../o.csv ended up in d1, as the system resolves it.
  EXPECT_THAT(readFile(folder.path("d1/o.csv")), testing::StartsWith("time,"));
  // The names looked at are those written.
  ASSERT_EQ(runTorvane({"codegen", model, "--out", folder.path("fresh")}).status, 0);
  // Compares the files really generated with the program's own list. A file added to the generator
  // but not to the list would escape the checks for clashes, and fails here.
  std::set<std::string> written;
  for (const auto& file : std::filesystem::directory_iterator(folder.path("fresh"))) {
    written.insert(file.path().filename());
  }
  EXPECT_EQ(written, std::set<std::string>(std::begin(host::kCodeFiles), std::end(host::kCodeFiles)));
}

/// As on a disk that is all but full: a write that takes a file past a kilobyte or two fails with EFBIG, as it would
/// with ENOSPC. The program itself must keep the signal that comes with it from ending the program.
Outcome runOnAFullDisk(const Texts& arguments) {
  // The script's arguments start at "$0", which is the program. `exec` replaces the shell, so both
  // the status and the handling of the signal are the program's own.
  return runTorvaneUnder({"sh", "-c", R"(ulimit -f 2; exec "$0" "$@")"}, arguments);
}

TEST_F(Program, AFullDiskLeavesEveryExistingFileAsItWas) {
  // A stop time of 20 makes the rows and the viewer record outgrow the limit; a short run might
  // fit and succeed.
  const std::string model = folder.write("model.json", pendulum().solver(R"("stop": 20)").text());
  const std::string rows = folder.write("rows.csv", "old rows");
  const std::string view = folder.write("view", "old view");
  const std::string document = folder.write("copy.xml", "old document");
  for (const Texts& arguments :
       {Texts{"simulate", model, "--out", rows, "--viewer", view},
        Texts{"assembly", TORVANE_SOURCE_DIR "/examples/crank_assembly.xml", "--out", document}}) {
    SCOPED_TRACE(arguments.front());
    const Outcome outcome = runOnAFullDisk(arguments);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, testing::AnyOf(HasSubstr("cannot be written"), HasSubstr("Cannot write")));
  }
  EXPECT_EQ(readFile(rows), "old rows");
  EXPECT_EQ(readFile(view), "old view");
  EXPECT_EQ(readFile(document), "old document");

  // Generated files that fit are replaced whole, and the others stay as they were.
  const TemporaryFolder whole;
  // A full set made without the limit tells what each file should hold once it has been replaced.
  ASSERT_EQ(runTorvane({"codegen", model, "--out", whole.path()}).status, 0);
  std::filesystem::create_directory(folder.path("code"));
  for (const auto& file : std::filesystem::directory_iterator(whole.path())) {
    // Every generated file exists beforehand with a known old text, so a file cut short can be
    // told from an old or a new one.
    folder.write("code/" + file.path().filename().string(), "old code");
  }
  EXPECT_EQ(runOnAFullDisk({"codegen", model, "--out", folder.path("code")}).status, 1);
  // Counts the files that still hold the old text. At least one must, or the limit struck none of
  // them and the check in the loop proves little.
  std::size_t kept = 0;
  for (const auto& file : std::filesystem::directory_iterator(whole.path())) {
    const std::string written = readFile(folder.path("code/" + file.path().filename().string()));
    kept += written == "old code" ? 1 : 0;
    EXPECT_THAT(written, testing::AnyOf("old code", readFile(file.path()))) << file.path().filename();
  }
  EXPECT_GT(kept, 0U);

  // Nothing is left behind.
  const auto count = [](const std::string& path) {
    return std::distance(std::filesystem::directory_iterator(path), std::filesystem::directory_iterator());
  };
  // The five entries are model.json, rows.csv, view, copy.xml and the folder code. A temporary
  // file left behind would make six.
  EXPECT_EQ(count(folder.path()), 5);
  EXPECT_EQ(count(folder.path("code")), count(whole.path()));
}

TEST_F(Program, AnInterruptedRunKeepsItsRows) {
  // The stop time is far beyond what two seconds of running can reach, so the signal always finds
  // the run under way.
  const std::string model =
      folder.write("model.json", pendulum().solver(R"("stop": 1e9, "output_step": 1, "max_step": 1e-3)").text());
  // After two seconds `timeout` sends the signal twice: once itself and once as one of its group. A hangup is the
  // terminal going away.
  for (const std::string signal : {"TERM", "HUP"}) {
    SCOPED_TRACE(signal);
    // Takes away the rows of the signal before, so that the file looked at comes from this run.
    std::filesystem::remove(folder.path("rows.csv"));
    // `--preserve-status` makes `timeout` return the program's own status in place of the one it
    // uses for a time that ran out.
    const Outcome outcome = runTorvaneUnder({"timeout", "--preserve-status", "--signal", signal, "2"},
                                            {"simulate", model, "--out", folder.path("rows.csv")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr("The run was interrupted at t = "));
    const Table rows = Table::fromCsv(readFile(folder.path("rows.csv")));
    EXPECT_GT(rows.size(), 1U);
    // Rows are one second apart from time 0, so n rows end at n - 1: five rows end at 4. A row
    // that was lost or written twice would break this.
    EXPECT_EQ(rows.last("time"), static_cast<double>(rows.size() - 1));
    // The two entries are the model and the rows.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 2) << "no temporary file is left";
  }
}

struct ReaderOutcome {
  // Stays -1 unless the program exits by itself; a program ended by a signal also gives -1.
  int status = -1;
  std::string err;
  std::string read;  ///< what came through the pipe
};

/// Runs the program with a pipe as its standard output and as its descriptor 3 (`/dev/fd/3`), and reads nothing until
/// the pipe is full, so that the program waits on its reader; then sends the signal, and reads all.
ReaderOutcome stopWhileAReaderIsSlow(const Texts& arguments, int signal, const std::string& errFile) {
  const StartedIntoAPipe started = startTorvaneIntoAPipe(arguments, errFile);
  const pid_t child = started.pid;
  const int reader = started.pipe;

  // Until the pipe is full and the program waits in its write, as the kernel's wait channel tells; if that is not
  // shown, a while after the pipe is full.
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  // The wait channel names the kernel function that the process sleeps in. A full pipe alone does
  // not show that the program has already run into it.
  const auto waitsInAWrite = [&] {
    return readFile("/proc/" + std::to_string(child) + "/wchan").ends_with("pipe_write");
  };
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> full;
  // FIONREAD gives the number of bytes waiting in the pipe without taking any, so the loop can
  // watch it fill and leave it full.
  for (int held = 0; ioctl(reader, FIONREAD, &held) == 0;) {
    const auto now = std::chrono::steady_clock::now();
    // Up to a page may stay unused, so a pipe of 65536 bytes counts as full from 61440. Only the
    // first moment is kept, for the five seconds below to run from.
    if (!full && held + 4096 >= capacity) full = now;
    if (full && (waitsInAWrite() || now - *full > std::chrono::seconds(5))) break;
    // If the pipe never fills, the test is marked as failed but goes on, so that the child still
    // gets its signal, is read out and is waited for.
    if (now - start > std::chrono::seconds(120)) {
      ADD_FAILURE() << "the pipe does not fill";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, signal);
  // A reader that takes from the pipe at once would let the write go on before the signal is seen.
  const auto signalPending = [&] {
    std::istringstream lines(readFile("/proc/" + std::to_string(child) + "/status"));
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("State:") && line.find('Z') != std::string::npos) {
        return false;  // it has ended
      }
      if ((line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) &&
          line.find_first_not_of("0\t ", line.find(':') + 1) != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  // Waits until the signal has been taken up, for ten seconds at most, so a signal that stays
  // pending cannot hang the test.
  for (const auto sent = std::chrono::steady_clock::now();
       signalPending() && std::chrono::steady_clock::now() - sent < std::chrono::seconds(10);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  ReaderOutcome outcome;
  char chunk[1 << 16];
  // Reading ends at 0, when the last writer has closed the pipe. A negative count, as from an
  // interrupted read, adds nothing and is tried again.
  for (ssize_t count = 0; (count = read(reader, chunk, sizeof chunk)) != 0;) {
    if (count > 0) outcome.read.append(chunk, count);
  }
  close(reader);
  int status = 0;
  // Comes after the pipe has been emptied: the child may still be waiting to write, and would
  // never end if it were waited for first.
  waitpid(child, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.err = readFile(errFile);
  return outcome;
}

/// Every line whole, each a JSON object.
void expectAWholeViewerRecord(const std::string& text) {
  // The last line needs its own check, because `getline` returns a line that was cut before its
  // line break just like a whole one.
  EXPECT_TRUE(text.ends_with('\n'));
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(nlohmann::json::accept(line)) << line;
  }
}

TEST_F(Program, AStopWhileAnOutputWaitsOnASlowReaderKeepsEveryOutput) {
  // The fine output step produces enough data to fill the pipe on every output, and the stop time
  // is never reached.
  const std::string model =
      folder.write("model.json", pendulum().solver(R"("stop": 1e9, "output_step": 1e-3, "max_step": 1e-3)").text());
  const std::string rows = folder.path("rows.csv");
  const std::string view = folder.path("view");
  // Each output takes its turn at the slow pipe while the other, if there is one besides it, goes
  // to a file. In the first case the rows go to standard output because no --out is given.
  const struct {
    const char* slow;
    Texts options;
  } outputs[] = {{"standard output", {"--viewer", view}},
                 {"--out", {"--out", "/dev/fd/3", "--viewer", view}},
                 {"--viewer", {"--out", rows, "--viewer", "/dev/fd/3"}}};
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const auto& [slow, options] : outputs) {
      SCOPED_TRACE(std::string(slow) + ", signal " + std::to_string(signal));
      // Both files start with old content, so a file that the run should have replaced but did not
      // fails the checks below.
      folder.write("rows.csv", "old rows");
      folder.write("view", "old view");
      Texts arguments{"simulate", model};
      arguments.insert(arguments.end(), options.begin(), options.end());
      const ReaderOutcome outcome = stopWhileAReaderIsSlow(arguments, signal, folder.path("err"));
      EXPECT_EQ(outcome.status, 1);
      EXPECT_THAT(outcome.err, HasSubstr("The run was interrupted at t = "));

      // Except in the case of --viewer the pipe carries the rows and the file has the viewer
      // record; there it is the other way round.
      const bool rowsInPipe = std::string(slow) != "--viewer";
      const std::string csv = rowsInPipe ? outcome.read : readFile(rows);
      EXPECT_TRUE(csv.ends_with('\n'));
      const Table table = Table::fromCsv(csv);
      EXPECT_GT(table.size(), 1U);
      // A row cut in the middle would have fewer values than there are columns.
      for (const std::vector<double>& row : table.rows) EXPECT_EQ(row.size(), table.names.size());
      expectAWholeViewerRecord(rowsInPipe ? readFile(view) : outcome.read);
      // The four entries are the model, rows.csv, view and err. The old rows.csv is still there
      // when the rows went into the pipe.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 4)
          << "no temporary file is left";
    }
  }
}

TEST_F(Program, ARunStartedToIgnoreAHangupGoesOnToItsEnd) {
  // As under `nohup`: the terminal goes away half a second into a run of some seconds.
  const std::string model =
      folder.write("model.json", pendulum().solver(R"("stop": 1000, "output_step": 1, "max_step": 1e-3)").text());
  // An ignored signal stays ignored in programs that the shell starts, which is what `nohup`
  // relies on. The program runs in the background so that `$!` gives its process to `kill`, and
  // the last `wait` returns its status.
  const Outcome outcome = runTorvaneUnder({"sh", "-c", R"(trap '' HUP; "$0" "$@" & sleep 0.5; kill -HUP $!; wait $!)"},
                                          {"simulate", model, "--out", folder.path("rows.csv")});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Table::fromCsv(readFile(folder.path("rows.csv"))).last("time"), 1000);
}

TEST_F(Program, WhatIsMeantForAClosedStandardStreamLandsInNoFile) {
  // A new file gets the lowest free descriptor. If standard output is closed at the start, the
  // next file opened may become descriptor 1 and receive what was meant for standard output, which
  // is what the cases below look for.
  const std::string model = folder.write("model.json", pendulum().text());
  // A sensor that is part of no machine gives a warning.
  const std::string warns =
      folder.write("warns.json", pendulum().block("Lone", "JointSensor", R"("Primitive": "R1", "Angle": true)").text());
  const std::string rows = folder.path("rows.csv");
  const std::string view = folder.path("view");
  // `closes` is the redirection added to the shell's command. Where standard error is closed, no
  // message can arrive, so `says` is empty and matches anything.
  const struct {
    const char* closes;
    Texts arguments;
    int status;
    const char* says;
  } cases[] = {
      {">&-", {"simulate", model, "--viewer", view}, 1, "standard output: cannot be written"},
      {">&-", {"check", model, "--viewer", view}, 1, "standard output: cannot be written"},
      {">&-", {"simulate", model, "--out", "/dev/stdout", "--viewer", view}, 1, "/dev/stdout: cannot be written"},
      {">&-", {"simulate", warns, "--out", rows, "--viewer", view}, 0, "Warning: This sensor"},
      {"2>&-", {"simulate", warns, "--out", rows, "--viewer", view}, 0, ""},
      {"2>&-", {"simulate", model, "--out", rows, "--viewer", "/dev/stderr"}, 1, ""},
      {">&-", {"--help"}, 1, "standard output: cannot be written"},
      {"> /dev/full", {"--help"}, 1, "standard output: cannot be written: No space left on device"},
  };
  for (const auto& [closes, arguments, status, says] : cases) {
    SCOPED_TRACE(std::string(closes) + ' ' + arguments.front() + ' ' + arguments.back());
    // Both outputs are removed first, so that whatever exists afterwards was written by this case.
    std::filesystem::remove(rows);
    std::filesystem::remove(view);
    const Outcome outcome = runTorvaneUnder({"sh", "-c", std::string(R"(exec "$0" "$@" )") + closes}, arguments);
    EXPECT_EQ(outcome.status, status);
    EXPECT_THAT(outcome.err, HasSubstr(says));
    // The file need not exist in every case, but if it does, it must hold nothing but viewer
    // records, with no stray row or warning.
    if (std::filesystem::exists(view)) {
      expectAWholeViewerRecord(readFile(view));
    }
    if (std::filesystem::exists(rows)) {
      EXPECT_THAT(readFile(rows), testing::StartsWith("time,Swing.Angle,"));
    }
    // The cases that name `rows` and fail must not leave it, and those that succeed must. The
    // other failing cases never name it.
    EXPECT_EQ(std::filesystem::exists(rows), status == 0);
  }
}

/// The entries under a folder whose names begin with '.', as temporary files' do.
Texts hiddenEntries(const std::string& folder) {
  Texts hidden;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with('.')) hidden.push_back(entry.path());
  }
  return hidden;
}

TEST_F(Program, AnOutputThatNamesAStreamWritesItAsItIsOpenAndNoInputIsTakenPastItsEnd) {
  const std::string model = folder.write("model.json", pendulum().text());
  const std::string text = readFile(model);
  const std::string document =
      folder.write("document.xml", readFile(TORVANE_SOURCE_DIR "/examples/crank_assembly.xml"));
  // A viewer record that fills a pipe, so that the run waits until its reader has moved the folder of the rows.
  const std::string slow =
      folder.write("slow.json", pendulum().solver(R"("stop": 2, "output_step": 1e-3, "max_step": 1e-3)").text());
  const std::string huge = folder.write("huge.json", "");
  // One byte above 1 GiB. Extending the file this way makes it long without writing the data, so
  // the test stays quick.
  std::filesystem::resize_file(huge, (std::uintmax_t{1} << 30) + 1);
  std::filesystem::create_symlink("/dev/stdout", folder.path("to_stdout"));
  const std::string log = folder.path("log");
  const std::string rows = folder.path("rows.csv");
  const std::string view = folder.path("view");
  // A plain run to files gives the rows and the record that the cases with redirected streams must
  // reproduce byte for byte.
  ASSERT_EQ(runTorvane({"simulate", model, "--out", rows, "--viewer", view}).status, 0);
  const std::string csv = readFile(rows);
  const std::string record = readFile(view);

  const std::string keep = "keep\n";
  const std::string plain = R"(exec "$0" "$@")";
  // Builds a script whose reader first waits, up to 1000 times 0.01 seconds, for the temporary
  // file of the rows to appear in d. It then does `act` to the folder and only afterwards empties
  // the pipe. With `pipefail` the status of the program comes through although `cat` is the last
  // command.
  const auto meanwhile = [&](const std::string& act) {
    return R"(set -o pipefail; "$0" "$@" 3>&1 | { for i in $(seq 1000); do compgen -G ')" +
           folder.path("d/.rows.csv.*") + "' > /dev/null && break; sleep 0.01; done; " + act + "; cat > /dev/null; }";
  };
  // The viewer record goes to descriptor 3, which the script joins to the pipe. As it blocks there
  // until the reader has acted, the run cannot finish its rows before the folder is gone or moved.
  const Texts late{"simulate", slow, "--out", folder.path("d/rows.csv"), "--viewer", "/dev/fd/3"};
  const struct {
    std::string shell;  ///< runs the program as "$0" "$@"
    Texts arguments;
    int status;
    std::string says;
    std::string logged;  ///< what the log holds afterwards
  } cases[] = {
      // Descriptors that the program was started without.
      {plain + " >&-",
       {"simulate", model, "--out", "/proc/thread-self/fd/1"},
       1,
       "/proc/thread-self/fd/1: cannot be written: Bad file descriptor",
       keep},
      {plain + " 2>&-", {"simulate", model, "--out", rows, "--viewer", "/proc/thread-self/fd/2"}, 1, "", keep},
      {plain + " 3>&-",
       {"simulate", model, "--viewer", view, "--out", "/dev/fd/3"},
       1,
       "/dev/fd/3: cannot be written: Bad file descriptor",
       keep},
      // Open ones, written as they stand: the log is appended to.
      {plain + " >> " + log, {"simulate", model, "--out", "/dev/stdout"}, 0, "", keep + csv},
      {plain + " >> " + log, {"simulate", model, "--out", folder.path("to_stdout")}, 0, "", keep + csv},
      {plain + " 3>> " + log, {"simulate", model, "--out", "/dev/fd/3"}, 0, "", keep + csv},
      {plain + " >> " + log, {"simulate", model, "--out", rows, "--viewer", "/proc/self/fd/1"}, 0, "", keep + record},
      {plain + " < " + log,
       {"simulate", model, "--out", "/dev/stdin"},
       1,
       "/dev/stdin: cannot be written: Bad file descriptor",
       keep},
      // Standard output into the file being read.
      {plain + " >> " + model,
       {"simulate", model},
       1,
       "model.json: standard output would write into the file being read",
       keep},
      {plain + " >> " + document,
       {"assembly", document},
       1,
       "document.xml: standard output would write into the file being read",
       keep},
      // Inputs that never end, or that hold far more than any real one.
      {plain, {"simulate", "/dev/zero"}, 1, "/dev/zero: holds more than 1 GiB, far more than any model", keep},
      {plain, {"assembly", "/dev/zero"}, 1, "/dev/zero: holds more than 1 GiB, far more than any CAD-assembly", keep},
      {plain, {"check", huge}, 1, "huge.json: holds more than 1 GiB", keep},
      {plain, {"assembly", huge}, 1, "huge.json: holds more than 1 GiB", keep},
      // The folder of an output removed or moved during the run: the rows are lost whole, or go where it went.
      {meanwhile("rm -r " + folder.path("d")), late, 1, "d/rows.csv: cannot be written: No such file or directory",
       keep},
      {meanwhile("mv " + folder.path("d") + " " + folder.path("d2")), late, 0, "", keep},
  };
  for (const auto& [shell, arguments, status, says, logged] : cases) {
    SCOPED_TRACE(shell.substr(0, 40) + ' ' + arguments[0] + ' ' + arguments.back());
    // Starts the log afresh for each case, so that `logged` shows what this run added: "keep" must
    // survive at the front, which it would not if the output were truncated on opening.
    folder.write("log", keep);
    // Clearing happens before a case and not after it, so the folder d2 of the last case is still
    // there when its rows are read after the loop. That case has to stay last.
    for (const std::string& made : {rows, view, folder.path("d"), folder.path("d2")}) {
      std::filesystem::remove_all(made);
    }
    std::filesystem::create_directory(folder.path("d"));
    const Outcome outcome = runTorvaneUnder({"bash", "-c", shell}, arguments);
    EXPECT_EQ(outcome.status, status);
    EXPECT_THAT(outcome.err, HasSubstr(says));
    // In the failing cases this shows that the log was left alone, even when it was open only for
    // reading.
    EXPECT_EQ(readFile(log), logged);
    EXPECT_EQ(readFile(model), text);
    EXPECT_EQ(readFile(document), readFile(TORVANE_SOURCE_DIR "/examples/crank_assembly.xml"));
    // Temporary files begin with a dot. The search goes into the folders below too, so it also
    // covers the one that was moved.
    EXPECT_THAT(hiddenEntries(folder.path()), testing::IsEmpty());
    if (status != 0) {
      EXPECT_FALSE(std::filesystem::exists(rows) || std::filesystem::exists(view));
    }
  }
  // The folder moved last.
  EXPECT_EQ(Table::fromCsv(readFile(folder.path("d2/rows.csv"))).last("time"), 2);
}

TEST_F(Program, CodePassesIntoOneFolderAtOnceLeaveTheWholeSetOfOne) {
  const Texts models{folder.write("one.json", pendulum().text()),
                     folder.write("other.json", readFile(TORVANE_SOURCE_DIR "/examples/four_bar.json"))};
  // Maps each file's name to its content, so that comparing two sets finds missing and extra files
  // as well as changed ones.
  const auto setIn = [](const std::string& code) {
    std::map<std::string, std::string> files;
    for (const auto& file : std::filesystem::directory_iterator(code)) {
      files[file.path().filename()] = readFile(file.path());
    }
    return files;
  };
  std::vector<std::map<std::string, std::string>> sets;
  // Makes the set of each model by itself. The folder is removed in between, so that the second
  // set cannot hold leftovers of the first.
  for (const std::string& model : models) {
    ASSERT_EQ(runTorvane({"codegen", model, "--out", folder.path("alone")}).status, 0);
    sets.push_back(setIn(folder.path("alone")));
    std::filesystem::remove_all(folder.path("alone"));
  }
  // Either may come first, and each writes its files one after the other.
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // Both passes start without the folder, so they also compete to create it.
    std::filesystem::remove_all(folder.path("code"));
    // The script starts one pass in the background and the other at once, then succeeds only if
    // both did: `wait` gives the first status, and `other` has kept the second.
    const Outcome outcome = runTorvaneUnder(
        {"bash", "-c",
         R"("$0" codegen "$1" --out "$3" & one=$!; "$0" codegen "$2" --out "$3"; other=$?; wait $one && exit $other)"},
        {models[0], models[1], folder.path("code")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The folder must equal one of the two sets as a whole. A mixture would hold valid files of
    // two different machines.
    EXPECT_THAT(setIn(folder.path("code")), testing::AnyOfArray(sets));
  }
}

TEST_F(Program, NamesAreEscapedInEveryCommandsMessages) {
  // A name that clears the terminal, on a body that is refused.
  const std::string body = "Ro\x1b[2Jd";
  const Diagram refused = Diagram("m")
                              .body(body, 1, diagonal(0.001, 0.1, 0.1), {0.5, 0, 0})
                              .set(body, R"("Mass": [1, 2])")
                              .joint("Hinge", kGround, body, {0, 0, 0}, {revolute("R1", kZ)});
  // `codegen` needs a folder to write to, so it alone gets an --out option; the model is refused
  // before that matters.
  for (const std::string command : {"simulate", "check", "linearize", "trim", "codegen"}) {
    SCOPED_TRACE(command);
    const Outcome outcome = run(command, refused, command == "codegen" ? Texts{"--out", folder.path("code")} : Texts{});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr("'Mass'.\n  m/Ro\\x1b[2Jd\n"));
    // The message must not let the raw byte through anywhere, even if the escaped name is also
    // there.
    EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos);
  }

  // A warning and the outline of `check` too; the CSV's header is data, and keeps the name.
  const Diagram sound = pendulum()
                            .senseJoint("S\x1b[2J", "Hinge", "R1", {"Angle"})
                            .block("L\u009b1m", "JointSensor", R"("Primitive": "R1", "Angle": true)");
  const Outcome checked = run("check", sound);
  EXPECT_THAT(checked.out, HasSubstr("    m/S\\x1b[2J (1 value)\n"));
  // The character U+009B is a control character that UTF-8 encodes as two bytes, and each byte is
  // shown as an escape of its own.
  EXPECT_THAT(checked.err, HasSubstr("part of no machine, and gives no columns.\n  m/L\\xc2\\x9b1m\n"));
  EXPECT_THAT(run("simulate", sound).out, testing::StartsWith("time,Swing.Angle,Swing.ArcVelocity,S\x1b[2J.Angle\n"));

  // And the arguments that a usage error quotes.
  const Outcome usage = runTorvane({"simulate", "a", "b\x1b[2J"});
  // Here the text comes from the command line and not from a model, so it is escaped on a
  // different occasion: before any file is read.
  EXPECT_EQ(usage.status, 2);
  EXPECT_THAT(usage.err, HasSubstr("not expected: b\\x1b[2J\n"));
}

TEST_F(Program, AModelTooLargeForMemoryIsNamed) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "The sanitizer's shadow memory counts against the limit.";
#endif
  // The limit counts kilobytes, which makes it a little less than 1 GiB. Memory thus runs out
  // before the input can reach the size at which it would be refused as too large.
  const Outcome outcome =
      runTorvaneUnder({"sh", "-c", R"(ulimit -v 1000000; exec "$0" "$@")"}, {"simulate", "/dev/zero"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_THAT(outcome.err, HasSubstr("/dev/zero: not enough memory to read the model"));
}

// Replaces the first occurrence only. If `from` is not in the text, `replace` throws, so a change
// to the example cannot turn the test into one of the unchanged model.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST_F(Program, AFailedStepLeavesNoFrameInTheViewerFile) {
  // The arm's motion turns into sqrt(-1) at t = 1 in its angle, or in its acceleration alone.
  const std::string arm = readFile(TORVANE_SOURCE_DIR "/examples/arm_inverse_dynamics.json");
  // The three values drive the arm's angle, velocity and acceleration. The text must match the
  // example file to the letter.
  const std::string raise = R"("Signal": ["0.5 * t", 0.5, 0])";
  // Adds nothing before t = 1, where it is sqrt(1) - 1 = 0, and is not a number from then on.
  const std::string bad = "sqrt(t < 1 ? 1 : -1) - 1";
  for (const std::string& signal :
       {R"("Signal": ["0.5 * t + )" + bad + R"(", 0.5, 0])", R"("Signal": ["0.5 * t", 0.5, ")" + bad + R"("])"}) {
    SCOPED_TRACE(signal);
    const Outcome outcome = runTorvane({"simulate", folder.write("arm.json", replaced(arm, raise, signal)), "--out",
                                        folder.path("rows.csv"), "--viewer", folder.path("view")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_THAT(outcome.err, HasSubstr("not finite at t = 1."));

    std::vector<nlohmann::json> records;
    std::istringstream lines(readFile(folder.path("view")));
    for (std::string line; std::getline(lines, line);) {
      records.push_back(nlohmann::json::parse(line));
    }
    ASSERT_FALSE(records.empty());
    // Even after the failure the record is closed in order, with the end of the simulation as its
    // last command.
    EXPECT_EQ(records.back()["command"], "stopsimulation");
    // Searching from the back finds the last frame that was drawn.
    const auto frame = std::ranges::find(records.rbegin(), records.rend(), "animation",
                                         [](const nlohmann::json& record) { return record["command"]; });
    ASSERT_NE(frame, records.rend());
    // The last frame and the last row belong to the same moment, so the failed step has left
    // neither.
    EXPECT_EQ((*frame)["time"].get<double>(), Table::fromCsv(readFile(folder.path("rows.csv"))).last("time"));
    for (const nlohmann::json& body : (*frame)["Bodies"]) {
      for (const char* property : {"Pos", "Rot"}) {
        // JSON has no way to write a number that is not finite, so such a value would appear as
        // something other than a number, for example null.
        EXPECT_TRUE(std::ranges::all_of(body[property], &nlohmann::json::is_number)) << body[property];
      }
    }
  }
}

TEST_F(Program, CheckDescribesEachMachine) {
  // The joint Stay closes a loop and is cut, so it is listed by itself and adds no states: only
  // the hinge gives a position and a velocity.
  const Outcome outcome =
      run("check", pendulum()
                       .joint("Stay", kGround, "Rod", {1, 0, 0}, {spherical()}, R"("CutJoint": true)")
                       .actuate("Motor", "Hinge", "R1", "force", {"1"}));
  EXPECT_EQ(outcome.out, R"(machine m/Ground1
  states: 2
    m/Hinge:R1:Position
    m/Hinge:R1:Velocity
  cut joints: 1
    m/Stay
  sensors: 1
    m/Swing (2 values)
  actuators: 1
    m/Motor (1 value)
)");
}

/// Two links on hinges, with a sensor "<link>At" at each centre of gravity.
Diagram doublePendulum(const Vec& lowerAxis, const std::string& dimensionality) {
  Diagram d;
  // With both axes along z the links move in a plane. The other axis used below, {0, 0.6, 0.8},
  // has length 1, as 0.36 + 0.64 = 1, and takes the lower link out of it.
  d.solver(R"("method": "rk4", "step": 0.01, "stop": 0.5, "output_step": 0.05)")
      .environment(R"("Dimensionality": ")" + dimensionality + R"(")")
      .body("Upper", 1, diagonal(0.01, 0.08, 0.08), {0.5, 0, 0})
      .body("Lower", 2, diagonal(0.02, 0.1, 0.1), {1.4, -0.2, 0.1})
      .joint("Shoulder", kGround, "Upper", {0, 0, 0}, {revolute("R1", kZ)})
      .joint("Elbow", "Upper", "Lower", {1, 0, 0}, {revolute("R1", lowerAxis)})
      .start("Kick", "Elbow", "R1", 0.3, 2);
  // The sensor's name is made from the link's, and the viewer test rebuilds it in the same way to
  // find the columns of a body.
  for (const std::string link : {"Upper", "Lower"}) {
    d.attach(link + "At", "BodySensor", link + ".CG", R"("CoordPosition": true, "Pose": true)");
  }
  return d;
}

TEST_F(Program, TheViewerFileFollowsTheBodies) {
  const struct {
    const char* kind;
    Diagram diagram;
  } cases[] = {{"planar", doublePendulum(kZ, "2D Only")}, {"spatial", doublePendulum({0, 0.6, 0.8}, "3D Only")}};
  for (const auto& [kind, diagram] : cases) {
    SCOPED_TRACE(kind);
    const Table table = Table::fromCsv(run("simulate", diagram, {"--viewer", folder.path("view")}).out);

    Texts commands;
    std::vector<nlohmann::json> frames;
    std::istringstream lines(readFile(folder.path("view")));
    for (std::string line; std::getline(lines, line);) {
      const auto record = nlohmann::json::parse(line);
      const auto command = record["command"].get<std::string>();
      // Repeated commands in a row count once, so that the order can be compared without knowing
      // how many blocks or frames there are.
      if (commands.empty() || commands.back() != command) {
        commands.push_back(command);
      }
      if (record["command"] == "animation") {
        frames.push_back(record);
      }
    }
    EXPECT_THAT(commands, testing::ElementsAre("openwindow", "config", "deleteall", "addblock", "animationsetup",
                                               "animation", "stopsimulation", "deleteall", "closewindow"));

    // The engine draws at every step, so each row has its frame; each body is where its sensor at the centre of
    // gravity is.
    ASSERT_GE(frames.size(), table.size());
    for (std::size_t row = 0; row < table.size(); ++row) {
      const nlohmann::json* frame = nullptr;
      // Goes by time and not by index, because there may be more frames than rows. The tolerance
      // allows for rounding in the two times.
      for (const nlohmann::json& candidate : frames) {
        if (std::abs(candidate["time"].get<double>() - table.at("time", row)) < 1e-9) {
          frame = &candidate;
        }
      }
      ASSERT_NE(frame, nullptr) << "row " << row;
      ASSERT_EQ((*frame)["Bodies"].size(), 2);
      for (const nlohmann::json& body : (*frame)["Bodies"]) {
        // Drops the first two characters, the diagram's name and its slash: "m/Upper" becomes
        // "UpperAt.", the start of that sensor's columns.
        const std::string sensor = body["Name"].get<std::string>().substr(2) + "At.";
        for (const auto& [property, output] : {std::pair("Pos", "CoordPosition"), std::pair("Rot", "Pose")}) {
          // Three coordinates for a position and nine entries for a rotation. The name is compared
          // as a std::string, since comparing two `const char*` would compare addresses.
          ASSERT_EQ(body[property].size(), property == std::string("Pos") ? 3 : 9);
          for (std::size_t i = 0; i < body[property].size(); ++i) {
            const std::string column = sensor + output + "[" + std::to_string(i) + "]";
            EXPECT_NEAR(body[property][i].get<double>(), table.at(column, row), 1e-12) << column << ", row " << row;
          }
        }
      }
    }
  }

  // Checking a model draws its bodies once and runs nothing. The search for "animation" also rules
  // out "animationsetup".
  run("check", pendulum(), {"--viewer", folder.path("view")});
  EXPECT_THAT(readFile(folder.path("view")), AllOf(HasSubstr("addblock"), testing::Not(HasSubstr("animation"))));
}

}  // namespace
