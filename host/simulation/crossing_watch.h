#pragma once

#include <algorithm>
#include <vector>

#include "host/simulation/system.h"

namespace host {

/// Notices when a zero-crossing function changes its sign, from a value other than zero, within a step.
///
/// It looks at every stage and not only at the step's end. Friction flips with the velocity, so stages on both sides
/// of zero can cancel: the step then ends where it began, and a sliding joint would creep on and never lock.
class CrossingWatch {
 public:
  /// Without states there is no step to shorten, and so nothing to watch.
  explicit CrossingWatch(System& system)
      : system_(system), start_(system.states().empty() ? 0 : system.engine().zeroCrossings().size()) {}

  bool active() const { return !start_.empty(); }
  bool crossed() const { return crossed_; }

  /// Takes the signs of the last pass as those that the next step starts with.
  void anchor() {
    if (active()) {
      std::ranges::copy(system_.zeroCrossings(), start_.begin());
    }
  }

  void beginStep() { crossed_ = false; }

  /// Looks at the last pass.
  void sample() {
    if (active() && !crossed_) {
      crossed_ = !std::ranges::equal(start_, system_.zeroCrossings(), keepsSign);
    }
  }

 private:
  static bool keepsSign(double before, double now) { return !(before > 0 && now <= 0) && !(before < 0 && now >= 0); }

  System& system_;
  std::vector<double> start_;
  bool crossed_ = false;
};

}  // namespace host
