#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/support/diagram.h"
#include "tests/support/program.h"
#include "tests/support/run.h"

namespace {

using namespace test;
using Clock = std::chrono::steady_clock;
using testing::HasSubstr;

/// Stands for `kStopGraceSeconds`, the time that a stop gives a waiting output.
constexpr auto kGrace = std::chrono::seconds(3);

std::string procFile(pid_t child, const std::string& name) {
  return readFile("/proc/" + std::to_string(child) + "/" + name);
}

/// Waits, a little at a time, until the condition holds; false if it never does.
bool waitUntil(const std::function<bool()>& condition, std::chrono::seconds longest = std::chrono::seconds(60)) {
  for (const auto start = Clock::now(); !condition();) {
    if (Clock::now() - start > longest) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

/// Whether a signal sent to the child is still to be delivered; false once it has ended.
bool signalPending(pid_t child) {
  std::istringstream lines(procFile(child, "status"));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("State:") && line.find('Z') != std::string::npos) return false;
    if ((line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) &&
        line.find_first_not_of("0\t ", line.find(':') + 1) != std::string::npos) {
      return true;
    }
  }
  return false;
}

struct Stopped {
  int status = 0;  ///< the exit status, or minus the signal that ended the program
  std::string err;
  Clock::duration afterLastSignal{};
  std::string read;  ///< what came through the pipe, when it is read after the signals
};

/// Runs the program with a pipe that nobody reads as its standard output and as its descriptor 3 (`/dev/fd/3`), until
/// `ready` holds; then sends each signal once the one before has been delivered, and waits for the end, reading the
/// pipe if asked to.
Stopped stop(const Texts& arguments, const std::function<bool(pid_t)>& ready, const std::vector<int>& signals,
             const std::string& errFile, bool readAfter = false) {
  const StartedIntoAPipe started = startTorvaneIntoAPipe(arguments, errFile);
  const pid_t child = started.pid;
  const int reader = started.pipe;
  EXPECT_TRUE(waitUntil([&] { return ready(child); })) << "the program never reached the state to stop in";
  Clock::time_point sent;
  for (const int signal : signals) {
    kill(child, signal);
    sent = Clock::now();
    waitUntil([&] { return !signalPending(child); });
  }
  std::string read;
  char chunk[1 << 16];
  for (ssize_t count = 0; readAfter && (count = ::read(reader, chunk, sizeof chunk)) != 0;) {
    if (count > 0) read.append(chunk, count);
  }
  // One that does not end is what is being caught: it is killed, and fails the test.
  int status = 0;
  if (!waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; })) {
    ADD_FAILURE() << "the program does not end";
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  close(reader);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), readFile(errFile), Clock::now() - sent, read};
}

/// The program waits in the kernel for the event, such as "pipe_write" for a reader to make room. Where the kernel does
/// not name what a program waits for, a run, which otherwise only computes, that sleeps twice in a row waits.
std::function<bool(pid_t)> waitsIn(const std::string& event) {
  return [event, slept = false](pid_t child) mutable {
    const std::string waitsFor = procFile(child, "wchan");
    if (!waitsFor.empty() && waitsFor != "0") return waitsFor.ends_with(event);
    const std::string stat = procFile(child, "stat");
    const bool sleeps = stat.find(") S ") != std::string::npos;
    return std::exchange(slept, sleeps) && sleeps;
  };
}

/// A hidden temporary file is being written in the folder.
std::function<bool(pid_t)> writesATemporaryIn(const std::string& folder) {
  return [folder](pid_t /*child*/) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(".view.")) return true;
    }
    return false;
  };
}

TEST(Stops, EndInBoundedTimeWhateverTheReadersDoAndLeaveEveryOutputWholeOrAsItWas) {
  const TemporaryFolder folder;
  const std::string model =
      folder.write("model.json", pendulum().solver(R"("stop": 1e9, "output_step": 1e-3, "max_step": 1e-3)").text());
  const std::string chain = folder.write("chain.json", longChain(3000).solver(R"("stop": 1e9)").text());
  const std::string rows = folder.path("rows.csv");
  const std::string view = folder.path("view");
  const std::string fifo = folder.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  enum Kept { kOld, kWhole, kUnread };
  const struct {
    const char* stop;
    Texts arguments;
    std::function<bool(pid_t)> ready;
    std::vector<int> signals;
    int status;
    const char* message;
    Kept rowsKept;  ///< of `rows`, or the pipe when they go there
    Kept viewKept;
    bool withinTheGrace;
  } cases[] = {
      {"a reader of the rows that never reads",
       {"simulate", model, "--viewer", view},
       waitsIn("pipe_write"),
       {SIGTERM},
       1,
       "standard output: not written: the run was stopped while it waited for its reader",
       kUnread,
       kWhole,
       false},
      {"a second request while the rows wait",
       {"simulate", model, "--viewer", view},
       waitsIn("pipe_write"),
       {SIGTERM, SIGHUP},
       1,
       "standard output: not written",
       kUnread,
       kWhole,
       true},
      {"a second Ctrl-C while the viewer waits",
       {"simulate", model, "--out", rows, "--viewer", "/dev/fd/3"},
       waitsIn("pipe_write"),
       {SIGINT, SIGINT},
       1,
       "/dev/fd/3: not written",
       kWhole,
       kUnread,
       true},
      {"a named pipe that no reader opens",
       {"simulate", model, "--out", fifo, "--viewer", view},
       waitsIn("wait_for_partner"),
       {SIGTERM},
       1,
       "fifo: not written",
       kOld,
       kWhole,
       false},
      {"a request while the model compiles",
       {"simulate", chain, "--out", rows, "--viewer", view},
       writesATemporaryIn(folder.path()),
       {SIGTERM},
       1,
       "The run was interrupted at t = ",
       kWhole,
       kWhole,
       false},
      {"a command without steps, while it writes",
       {"check", chain, "--viewer", view},
       writesATemporaryIn(folder.path()),
       {SIGTERM},
       -SIGTERM,
       "",
       kOld,
       kOld,
       true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.stop);
    folder.write("rows.csv", "old rows");
    folder.write("view", "old view");
    const Stopped stopped = stop(row.arguments, row.ready, row.signals, folder.path("err"));
    EXPECT_EQ(stopped.status, row.status) << stopped.err;
    EXPECT_THAT(stopped.err, HasSubstr(row.message));
    EXPECT_LT(stopped.afterLastSignal, row.withinTheGrace ? kGrace : 3 * kGrace);

    if (row.rowsKept == kWhole) {
      const Table table = Table::fromCsv(readFile(rows));
      EXPECT_GE(table.size(), 1U);
      EXPECT_TRUE(readFile(rows).ends_with('\n'));
    } else {
      EXPECT_EQ(readFile(rows), "old rows");
    }
    if (row.viewKept == kWhole) {
      const std::string record = readFile(view);
      EXPECT_TRUE(record.ends_with('\n'));
      std::istringstream lines(record);
      for (std::string line; std::getline(lines, line);) EXPECT_TRUE(nlohmann::json::accept(line)) << line;
    } else {
      EXPECT_EQ(readFile(view), "old view");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 6) << "no temporary file is left";
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  }
}

TEST(Stops, TheRowsAndTheViewersRecordEndAtTheSameStep) {
  const TemporaryFolder folder;
  // Several steps to each row. The rows wait on a slow reader.
  const std::string model =
      folder.write("model.json", pendulum().solver(R"("stop": 1e9, "output_step": 0.01, "max_step": 1e-3)").text());
  const Stopped stopped = stop({"simulate", model, "--viewer", folder.path("view")}, waitsIn("pipe_write"), {SIGTERM},
                               folder.path("err"), true);
  ASSERT_EQ(stopped.status, 1) << stopped.err;
  const double last = Table::fromCsv(stopped.read).last("time");
  EXPECT_THAT(stopped.err, HasSubstr("The run was interrupted at t = " + json(last) + "."));
  std::istringstream lines(readFile(folder.path("view")));
  double lastFrame = -1;
  for (std::string line; std::getline(lines, line);) {
    const auto command = nlohmann::json::parse(line);
    if (command["command"] == "animation") lastFrame = command["time"].get<double>();
  }
  EXPECT_EQ(lastFrame, last);
}

/// The time of the last frame in a viewer's record; -1 where there is none.
double lastFrameTime(const std::string& record) {
  std::istringstream lines(record);
  double last = -1;
  for (std::string line; std::getline(lines, line);) {
    const auto command = nlohmann::json::parse(line);
    if (command["command"] == "animation") last = command["time"].get<double>();
  }
  return last;
}

/// Whether the program has computed for a while, past its compile, by the kernel's count of its time.
bool inItsSteps(pid_t child) {
  std::istringstream fields(procFile(child, "stat").substr(procFile(child, "stat").rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i >= 14) ticks += std::stol(field);
  }
  return ticks >= sysconf(_SC_CLK_TCK) / 5;
}

TEST(Stops, EndAtTheStepWhereTheyArriveAndKeepAllThatWasComputed) {
  const TemporaryFolder folder;
  // Far: the row after the first stands beyond any test's time. Near: a row every step.
  const std::string far = folder.write(
      "far.json", pendulum().solver(R"("method": "rk4", "step": 1e-5, "stop": 1e9, "output_step": 1e6)").text());
  const std::string near =
      folder.write("near.json", pendulum().solver(R"("stop": 1e9, "output_step": 1e-3, "max_step": 1e-3)").text());
  const std::string rows = folder.path("rows.csv");
  const std::string view = folder.path("view");
  using std::chrono::milliseconds;
  struct Signal {
    int signal;
    milliseconds after;  ///< the one before
  };
  enum Rows { kToOut, kRedirected, kPiped };
  const struct {
    const char* stop;
    std::string model;
    Rows rowsGo;
    std::vector<Signal> signals;  ///< none: `timeout` sends them
    int status;
  } cases[] = {
      {"plain timeout: SIGTERM to the program and to its group", far, kToOut, {}, 124},
      {"one Ctrl-C", far, kRedirected, {{SIGINT, {}}}, 1},
      {"two Ctrl-C", far, kPiped, {{SIGINT, {}}, {SIGINT, milliseconds(300)}}, 1},
      {"a hangup, from the kernel and from the shell", near, kToOut, {{SIGHUP, {}}, {SIGHUP, milliseconds(1)}}, 1},
      {"SIGTERM, then SIGKILL after a grace", far, kPiped, {{SIGTERM, {}}, {SIGKILL, milliseconds(1500)}}, 1},
      {"SIGTERM with the rows near", near, kRedirected, {{SIGTERM, {}}}, 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.stop);
    std::filesystem::remove(rows);
    Texts arguments{torvaneProgram(), "simulate", row.model, "--viewer", view};
    if (row.rowsGo == kToOut) arguments.insert(arguments.end(), {"--out", rows});
    if (row.signals.empty()) arguments.insert(arguments.begin(), {"timeout", "1"});

    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    const pid_t child = startStoppable(arguments, folder.path("err"), [&](posix_spawn_file_actions_t& redirections) {
      if (row.rowsGo == kPiped) {
        posix_spawn_file_actions_adddup2(&redirections, ends[1], STDOUT_FILENO);
      } else {
        posix_spawn_file_actions_addopen(&redirections, STDOUT_FILENO,
                                         row.rowsGo == kRedirected ? rows.c_str() : "/dev/null",
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
      }
    });
    close(ends[1]);

    if (!row.signals.empty()) {
      EXPECT_TRUE(waitUntil([&] { return inItsSteps(child); }));
    }
    Clock::time_point sent = Clock::now();
    for (const auto& [signal, after] : row.signals) {
      std::this_thread::sleep_for(after);
      if (signal != SIGKILL) sent = Clock::now();
      kill(child, signal);
    }
    std::string piped;
    char chunk[1 << 16];
    for (ssize_t count = 0; (count = ::read(ends[0], chunk, sizeof chunk)) != 0;) {
      if (count > 0) piped.append(chunk, count);
    }
    close(ends[0]);
    int status = 0;
    if (!waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; })) {
      ADD_FAILURE() << "the program does not end";
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    const Clock::duration took = Clock::now() - sent;
    const std::string err = readFile(folder.path("err"));
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status), row.status) << err;
    if (!row.signals.empty()) {
      EXPECT_LT(took, kGrace) << "the run waits for its next row";
    }

    const std::string csv = row.rowsGo == kPiped ? piped : readFile(rows);
    EXPECT_TRUE(csv.ends_with('\n'));
    const Table table = Table::fromCsv(csv);
    ASSERT_GE(table.size(), 1U);
    if (row.model == far) {
      EXPECT_EQ(table.size(), 1U);
    }
    const double last = table.last("time");
    const std::string said = "The run was interrupted at t = ";
    ASSERT_THAT(err, HasSubstr(said));
    EXPECT_EQ(std::stod(err.substr(err.find(said) + said.size())), last);
    EXPECT_EQ(lastFrameTime(readFile(view)), last) << "the viewer's record ends where the rows end";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), row.rowsGo == kPiped ? 4 : 5)
        << "no temporary file is left";
  }
}

}  // namespace
