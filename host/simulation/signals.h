#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/diagram/compilation.h"
#include "host/simulation/expression.h"

namespace host {

/// The values on the signal ports of one machine's engine blocks.
struct MachineSignals {
  std::array<std::vector<double>, kStageCount> inputs;
  std::array<std::vector<double>, kStageCount> outputs;
  std::array<double, 3> gravity{};  ///< SI
};

/// One value that a sensor puts out or an actuator takes in.
struct Channel {
  static constexpr int kGravity = -1;

  std::string name;
  std::size_t machine = 0;
  Stage stage = kKinematic;
  int offset = 0;  ///< within the port of its stage; kGravity for a value of the gravity port
  double* value = nullptr;
};

/// The signals of a compiled model: where each sensor's values arrive, and what feeds each actuator.
class Signals {
 public:
  /// Refuses a signal of the wrong length, an unknown name, and motion that depends on a sensor.
  explicit Signals(Compilation& compilation);
  Signals(const Signals&) = delete;
  Signals& operator=(const Signals&) = delete;

  MachineSignals& machine(std::size_t index) { return machines_[index]; }
  /// Both in file order.
  const std::vector<Channel>& columns() const { return columns_; }
  const std::vector<Channel>& inputs() const { return inputs_; }

  /// Evaluates the expressions that feed a stage, from the time and the columns as they stand.
  void evaluate(Stage stage) {
    for (const Source& source : sources_[stage]) {
      *source.target = source.scale * source.expression.evaluate();
    }
  }

  /// Evaluates once more the forces that read the dynamic stage's own columns. Gives the actuator of one that has
  /// changed, or null when all have settled.
  const Block* reevaluateFeedback();
  bool hasFeedback() const { return !feedback_.empty(); }

  /// An actuator whose signal is not finite, or null.
  const Block* findNonFinite() const;

 private:
  struct Source {
    Expression expression;
    double* target;
    double scale;
    const Block* actuator;
  };

  void addColumns(const SignalSlices& sensor, std::size_t machine);
  void addActuator(const SignalSlices& actuator, std::size_t machine);
  void addGravity(const MachineDescription& description, std::size_t machine);
  /// Names the channels and feeds them with the block's signal, times `scale`.
  void feed(const Block& block, std::vector<Channel> channels, double scale);
  void addSource(const Block& block, const std::string& text, const Channel& channel, double scale);

  double* time_;
  std::vector<MachineSignals> machines_;
  std::vector<Channel> columns_;
  std::unordered_map<std::string, std::size_t> columnsByName_;
  std::vector<Channel> inputs_;
  std::array<std::vector<Source>, kStageCount> sources_;
  std::vector<std::size_t> feedback_;  ///< into the dynamic stage's sources
};

}  // namespace host
