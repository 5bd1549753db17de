#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/output.h"
#include "host/diagram/error.h"
#include "host/diagram/model.h"

namespace host {

/// Carries out `--viewer FILE`: turns a switch of the model on and writes the viewer's commands to the file.
/// Frames wait until `keep`, so that those of a step that fails never reach the file.
class ViewerLog {
 public:
  /// Does nothing without a path.
  ViewerLog(Model& model, const std::optional<std::string>& path, const std::string& modelSwitch) : model_(model) {
    if (path) {
      file_.emplace(path);
      model.setSwitch(modelSwitch, true);
      model.viewer().recordTo([this](const std::string& line) {
        if (line.starts_with(kFrame)) {
          frames_.push_back(line + '\n');
        } else {
          // A failure here would reach the user as a failure of the plug-in's call to the viewer; `keep` tells it
          // instead.
          try {
            file_->write(line + '\n');
          } catch (const Error&) {
            failedInCall_ = true;
          }
        }
      });
    }
  }
  ViewerLog(const ViewerLog&) = delete;
  ViewerLog& operator=(const ViewerLog&) = delete;
  ~ViewerLog() { model_.viewer().recordTo({}); }

  /// Writes the frames of the steps so far, which have succeeded.
  void keep() {
    if (failedInCall_) {
      file_->write("");  // throws the failure that the file keeps
    }
    for (const std::string& frame : std::exchange(frames_, {})) {
      file_->write(frame);
    }
  }

  /// Closes the model, which is the last that the viewer hears, and then the file.
  void close() {
    keep();
    model_.close();
    if (file_) {
      file_->close();
    }
  }

 private:
  /// How the recorder begins the line of a frame.
  static constexpr std::string_view kFrame = R"({"command":"animation")";

  Model& model_;
  std::optional<Output> file_;
  std::vector<std::string> frames_;  ///< of the step being made
  bool failedInCall_ = false;
};

}  // namespace host
