#pragma once

#include <optional>
#include <string>

#include "host/cli/output.h"
#include "host/diagram/model.h"

namespace host {

/// Carries out `--viewer FILE`: turns a switch of the model on and writes the viewer's commands to the file.
class ViewerLog {
 public:
  /// Does nothing without a path.
  ViewerLog(Model& model, const std::optional<std::string>& path, const std::string& modelSwitch) : model_(model) {
    if (path) {
      file_.emplace(path);
      model.setSwitch(modelSwitch, true);
      model.viewer().recordTo([this](const std::string& line) { file_->write(line + '\n'); });
    }
  }
  ViewerLog(const ViewerLog&) = delete;
  ViewerLog& operator=(const ViewerLog&) = delete;
  ~ViewerLog() { model_.viewer().recordTo({}); }

  /// Closes the model, which is the last that the viewer hears, and then the file.
  void close() {
    model_.close();
    if (file_) {
      file_->close();
    }
  }

 private:
  Model& model_;
  std::optional<Output> file_;
};

}  // namespace host
