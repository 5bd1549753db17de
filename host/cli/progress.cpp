/*
 * Redraws one status line in place on standard error, at most once per interval, and clears it on
 * request.
 */
#include "host/cli/progress.h"

#include <unistd.h>

#include <cstdio>

namespace host {
namespace {

constexpr std::chrono::milliseconds kInterval(200);
constexpr const char* kClearLine = "\r\033[K";

}  // namespace

bool Progress::wanted() { return isatty(STDERR_FILENO) != 0; }

void Progress::update(double time) {
  if (const Clock::time_point now = Clock::now(); now >= nextShown_) {
    // At time 2.5 of 10 this shows "t = 2.5 of 10 (25%)".
    std::fprintf(stderr, "%sSimulating: t = %.4g of %g (%.0f%%)", kClearLine, time, stopTime_, 100 * time / stopTime_);
    nextShown_ = now + kInterval;
    shown_ = true;
  }
}

void Progress::erase() {
  // A run too short to have drawn anything writes no control codes.
  if (shown_) {
    std::fputs(kClearLine, stderr);
    shown_ = false;
  }
}

}  // namespace host
