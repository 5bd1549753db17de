#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "host/diagram/diagram_object.h"
#include "host/diagram/json.h"
#include "host/diagram/library.h"

namespace host {

class Block;

/// The port types that the mechanical domain declares.
inline constexpr std::string_view kFramePort = "workingFrame";
inline constexpr std::string_view kAttachmentPort = "blob";
inline constexpr std::string_view kEnvironmentPort = "env";

class Port final : public DiagramObject {
 public:
  Port(Block& block, std::string tag, std::string_view type)
      : DiagramObject(""), block_(block), tag_(std::move(tag)), type_(type) {}

  Block& block() const { return block_; }
  /// Differs from port to port of one block. A body's ports carry the names of its coordinate systems.
  const std::string& tag() const { return tag_; }
  std::string_view type() const { return type_; }

  Model& model() override;
  NyPtr fetch(std::string_view name) const override;

  int connectionCount = 0;

 private:
  Block& block_;
  std::string tag_;
  std::string_view type_;
};

/// One value of an actuator's signal: a number or an expression.
using SignalEntry = std::variant<double, std::string>;

/// A block of a diagram: the texts of its dialog, the values that they evaluate to, and its ports.
class Block final : public DiagramObject {
 public:
  /// `parameters` is the block's object in a model file.
  Block(Model& model, std::string name, const Json& parameters);

  const std::string& name() const { return name_; }
  const BlockClass& blockClass() const { return *class_; }
  const std::vector<SignalEntry>& signal() const { return signal_; }

  /// The dialog text of a parameter of the block's class.
  const std::string& text(std::string_view parameter) const;
  bool isOn(std::string_view parameter) const { return text(parameter) == "on"; }

  /// Sets a parameter, or "Signal", as a model file would. A refused value changes nothing.
  void set(const std::string& parameter, const Json& value);

  /// The port that a connection names: `portName` is what follows the dot, and empty for a block's bare name. Which
  /// of a ground's ports that is depends on the block at the far end.
  Port& port(std::string_view portName, const Block& farBlock);

  /// Throws an Error that names the model's file and this block.
  [[noreturn]] void refuse(const std::string& reason) const;

  /// Follows a change of the model's name.
  void updatePath();
  /// Takes the block out of its diagram. Machines of earlier compiles may still refer to it.
  void retire() { withdrawName(); }

  // What the plug-ins read and write.

  Model& model() override { return model_; }
  NyPtr fetch(std::string_view name) const override;
  /// Writes the text of a dialog parameter, or else a note such as "MachineID". Names are matched ignoring case.
  void store(std::string_view name, const nyArray* value);
  void evaluateParameters() override;
  void visitParameters(QVBlockDataCallback callback, void* context) const override;

  /// The compiler cut this joint to open a loop. Marked only while the model's "ShowCutJoints" is on.
  bool markedAsCut = false;
  /// This ground's machine puts out the residuals of its constraints.
  bool exposesTrimPorts = false;

 private:
  struct NamedValue {
    std::string name;
    NyPtr value;
  };

  void setSignal(const Json& value);
  void setText(const Entry& entry, std::string text);
  /// Refuses records whose parameters would share a name, and the loss of a coordinate system that is connected.
  void checkRecords();
  void checkRecordChoices() const;
  NyPtr evaluate(std::string_view name, std::string_view text) const;
  NyPtr portHandles() const;
  Port& taggedPort(std::string_view tag, std::string_view type);

  Model& model_;
  std::string name_;
  const BlockClass* class_ = nullptr;
  std::vector<std::string> texts_;        ///< one for each parameter of the class
  std::vector<std::string> recordNames_;  ///< sorted; for a body, its coordinate systems
  std::vector<SignalEntry> signal_;
  std::vector<NamedValue> values_;
  bool evaluated_ = false;
  std::vector<NamedValue> notes_;
  std::map<std::string, Port, std::less<>> ports_;  ///< by tag
};

}  // namespace host
