#include "host/cli/stops.h"

#include <numerion/hq.h>
#include <sys/time.h>

#include <csignal>
#include <ctime>

namespace host {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

/// While waits are being given up, the timer interrupts any write that still waits this often.
constexpr suseconds_t kTickMicroseconds = 10'000;
/// How many ticks after a second request the program still has to end by itself.
constexpr int kTicksToEnd = 50;
/// A request to stop or a hangup that comes again within this long is the same one, delivered twice: `timeout` sends
/// its signal to the program and then to its group, and a terminal that hangs up is reported by the kernel and again
/// by the shell. Two presses of Ctrl-C stay two requests.
constexpr long long kSameRequestNanoseconds = 50'000'000;

volatile std::sig_atomic_t atSteps = 0;
volatile std::sig_atomic_t requests = 0;
volatile std::sig_atomic_t lastSignal = 0;
volatile std::sig_atomic_t givingUp = 0;
volatile std::sig_atomic_t ticksAfterSecond = 0;
/// When the last request was noted; only the handlers, which hold off one another, read and write it.
long long lastRequestNanoseconds = 0;

/// Ends the program as the signal would have, but with every temporary file removed: each output that is not yet
/// complete stays as it was.
[[noreturn]] void endAtOnce(int signal) {
  HqFileWriter::removeTemporaries();
  std::signal(signal, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
  std::raise(signal);
  _exit(128 + signal);
}

/// Fires first after `seconds` and `microseconds`, then every tick.
void startTicks(time_t seconds, suseconds_t microseconds) {
  itimerval timer{};
  timer.it_value.tv_sec = seconds;
  timer.it_value.tv_usec = microseconds;
  timer.it_interval.tv_usec = kTickMicroseconds;
  setitimer(ITIMER_REAL, &timer, nullptr);
}

long long nanosecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  constexpr long long kPerSecond = 1'000'000'000;
  return now.tv_sec * kPerSecond + now.tv_nsec;
}

void noteRequest(int signal) {
  const long long now = nanosecondsNow();
  const bool deliveredAgain = requests > 0 && signal == lastSignal && signal != SIGINT &&
                              now - lastRequestNanoseconds < kSameRequestNanoseconds;
  lastRequestNanoseconds = now;
  if (deliveredAgain) {
    return;
  }
  lastSignal = signal;
  requests = requests + 1;
  if (atSteps == 0) {
    endAtOnce(signal);
  }
  if (requests == 1) {
    startTicks(kStopGraceSeconds, 0);
  } else if (requests == 2) {
    startTicks(0, 1);
  }
}

/// Each tick interrupts a write that waits, since it does not restart what it interrupts.
void tick(int /*signal*/) {
  givingUp = 1;
  if (requests > 1) {
    ticksAfterSecond = ticksAfterSecond + 1;
    if (ticksAfterSecond > kTicksToEnd) {
      endAtOnce(lastSignal);
    }
  }
}

}  // namespace

void catchStopRequests() {
  struct sigaction action{};
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) {
    sigaddset(&action.sa_mask, signal);
  }
  sigaddset(&action.sa_mask, SIGALRM);
  action.sa_handler = tick;
  sigaction(SIGALRM, &action, nullptr);
  // A write that waits on a slow reader goes on once a request has been noted: the request is to stop, not to lose
  // what was being written.
  action.sa_handler = noteRequest;
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) {
    struct sigaction current{};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
}

void stopAtSteps() { atSteps = 1; }

bool stopRequested() { return requests != 0; }

bool waitsGivenUp() { return givingUp != 0; }

}  // namespace host
