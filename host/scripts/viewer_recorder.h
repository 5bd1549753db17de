#pragma once

#include <functional>
#include <string>
#include <vector>

#include <numerion/ny.h>

#include "host/diagram/json.h"

namespace host {

/// Stands where a model's viewer window would: it answers the viewer's commands and writes them down.
class ViewerRecorder {
 public:
  /// Receives each command as a JSON object on one line, without the line's end. It may throw to fail the command.
  using Sink = std::function<void(const std::string& line)>;

  void recordTo(Sink sink) { sink_ = std::move(sink); }

  /// Gives the command's output, if it has one. `time` goes into the records of an animation.
  NyPtr receive(const std::string& command, const nyArray* data, double time);

 private:
  struct Body {
    double handle = 0;
    std::string name;
  };

  void receiveBodies(const std::string& command, const nyArray* bodies);
  Json placements(const nyArray* records) const;
  void write(const Json& line) const;

  Sink sink_;
  std::vector<Body> bodies_;  ///< in the order of the animation's records
};

}  // namespace host
