#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <numerion/xo_types.h>

#include "host/diagram/block.h"
#include "host/diagram/solver_settings.h"
#include "host/scripts/viewer_recorder.h"

namespace host {

class Compilation;

/// A physical connection line.
struct Connection {
  Port* ends[2];
  std::string names[2];  ///< as a model file writes them
};

/// The most that a model file or a CAD-assembly document may hold, far more than any real one, so that a device that
/// never ends (/dev/zero) or a huge file given by mistake is refused before it takes the machine's memory.
inline constexpr std::size_t kLargestInput = std::size_t{1} << 30;
/// How kLargestInput is named in messages.
inline constexpr const char* kLargestInputText = "1 GiB";

/// An open block diagram. Every failure is thrown as an Error. No two open models can have the same name.
///
/// Values are given as the JSON text that a model file would hold: `setParameter("Rod", "Mass", "2.5")`. A diagram
/// cannot be edited while it is compiled for a run; the next compile picks the edits up.
class Model final : public DiagramObject {
 public:
  /// An empty diagram. Messages about its contents begin with `source`.
  Model(const std::string& name, std::string source);
  /// Closes the model.
  ~Model() override;

  /// A file larger than kLargestInput is refused.
  static std::unique_ptr<Model> load(const std::filesystem::path& file);
  static std::unique_ptr<Model> fromText(std::string_view text, const std::string& source = "model");

  const std::string& source() const { return source_; }
  const SolverSettings& solver() const { return solver_; }
  /// In the order of their creation.
  const std::vector<std::unique_ptr<Block>>& blocks() const { return blocks_; }
  const std::vector<Connection>& connections() const { return connections_; }
  Block& block(std::string_view name) const;

  // Editing.

  void addBlock(const std::string& name, std::string_view json);
  /// Its connections go with it.
  void removeBlock(std::string_view name);
  void setParameter(std::string_view block, const std::string& parameter, std::string_view json);
  void connect(const std::string& port, const std::string& otherPort);
  void disconnect(const std::string& port, const std::string& otherPort);
  void rename(const std::string& name);
  /// Replaces all solver settings.
  void setSolver(std::string_view json);
  /// Sets a switch of the model environment, such as "ShowCutJoints". Allowed during a run.
  void setSwitch(const std::string& name, bool on);

  // The plug-ins' view of the model.

  /// Compiles the diagram and ends the compile at once.
  void update();
  /// Drops the machines that the domain keeps for reuse, so that the next compile starts afresh.
  void clearMachines();
  /// Has the domain drop all that it holds of the model, which cannot be compiled afterwards.
  void close();

  /// Hands a command to the domain for every network in place of a compile. Gives the outputs network by network.
  std::vector<std::vector<NyPtr>> backDoor(NyArgs inputs, int outputCount);

  /// The registry object "ModelEnvironment" that holds the model's switches.
  const XORef& modelEnvironment() const { return modelEnvironment_; }
  /// The registry object "MachineEnvironment" that serves machines without an environment block.
  const XORef& machineEnvironment() const { return machineEnvironment_; }

  /// The compile or run under way, or null.
  Compilation* compilation() const { return compilation_; }

  Model& model() override { return *this; }
  NyPtr fetch(std::string_view name) const override;

  /// "normal", "accelerator" or "external". It decides only what the domain tells the viewer.
  std::string simulationMode = "normal";
  /// Edited since it was loaded.
  bool dirty = false;

  // The viewer. Both messages are allowed during a run.

  ViewerRecorder& viewer() { return viewer_; }
  /// Opens or closes the window, as the model's switches now say.
  void updateViewerEnvironment() { sendViewerMessage("UpdateEnvironmentMessage"); }
  void closeViewer() { sendViewerMessage("CloseMessage"); }

 private:
  friend class Compilation;

  void read(const Json& document);
  void readSolver(const Json& solver);
  void readSwitches(const Json& switches);
  void readConnections(const Json& connections);
  void createBlock(const std::string& name, const Json& parameters);

  [[noreturn]] void refuse(const std::string& reason) const;
  /// Throws if the model is closed, or compiled for a run.
  void requireIdle() const;
  void beginEdit();
  void sendViewerMessage(std::string_view className);
  void sendRecordCommand(std::string_view command);

  std::string source_;
  SolverSettings solver_;
  std::vector<std::unique_ptr<Block>> blocks_;
  std::vector<std::unique_ptr<Block>> removedBlocks_;  ///< kept machines may still point to them
  std::vector<Connection> connections_;
  XORef modelEnvironment_;
  XORef machineEnvironment_;
  ViewerRecorder viewer_;
  Compilation* compilation_ = nullptr;
  bool closed_ = false;
};

}  // namespace host
