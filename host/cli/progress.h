#pragma once

#include <chrono>

namespace host {

/// Shows on standard error how far a run has come, once it has lasted a while.
class Progress {
 public:
  explicit Progress(double stopTime) : stopTime_(stopTime) {}
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  ~Progress() { erase(); }

  /// Whether standard error is a terminal.
  static bool wanted();

  void update(double time);
  /// Clears the line, so that other text can take its place.
  void erase();

 private:
  using Clock = std::chrono::steady_clock;

  double stopTime_;
  Clock::time_point nextShown_ = Clock::now() + std::chrono::seconds(1);
  bool shown_ = false;
};

}  // namespace host
