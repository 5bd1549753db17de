#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/cli/output.h"
#include "host/diagram/error.h"
#include "host/diagram/model.h"

namespace host {

/// The frames of the steps since the last row, which a stop takes back: in memory up to a bound, and beyond it in a
/// file without a name, so that a run whose rows stand far apart holds little memory and leaves nothing behind.
class HeldFrames {
 public:
  void add(std::string_view frame);
  /// Hands them to `write` in order, and forgets them.
  void release(const std::function<void(std::string_view)>& write);
  void drop();

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };

  std::string memory_;
  std::unique_ptr<std::FILE, Closer> spilled_;  ///< the older frames, once the memory's bound was reached
  bool anySpilled_ = false;
};

/// Carries out `--viewer FILE`: turns a switch of the model on and writes the viewer's commands to the file.
/// Frames wait until `keep`, so that those of a step that fails never reach the file, and then until `writeKept`, so
/// that a stop ends the record where the rows end.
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
            writeKept();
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
  /// Keeps the frames of the steps that succeeded before a failure, as the file keeps what was written.
  ~ViewerLog() {
    model_.viewer().recordTo({});
    try {
      writeKept();
    } catch (const Error&) {
      // The file holds its failure, and discards what was written.
      failedInCall_ = true;
    }
  }

  /// Keeps the frames of the steps so far, which have succeeded, for the next `writeKept`.
  void keep() {
    if (failedInCall_) {
      file_->write("");  // throws the failure that the file keeps
    }
    for (const std::string& frame : std::exchange(frames_, {})) {
      kept_.add(frame);
    }
  }

  /// Writes the frames kept, as the row of the time that they reach is written.
  void writeKept() {
    if (file_) {
      kept_.release([this](std::string_view frames) { file_->write(frames); });
    }
  }

  /// Forgets the frames kept since the last `writeKept`, so that the record of a run that is stopped between two rows
  /// ends where the rows end.
  void takeBackKept() { kept_.drop(); }

  /// Closes the model, which is the last that the viewer hears, and then the file.
  void close() {
    keep();
    writeKept();
    model_.close();
    closeFile();
  }

  /// Puts the record as it stands in place, as where a run is stopped and the model stays open.
  void closeFile() {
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
  HeldFrames kept_;                  ///< of the steps made since the frames were last written
  bool failedInCall_ = false;
};

}  // namespace host
