// Looks at a model from where the host's scripts stand: switches, block parameters, host functions and the viewer.
#pragma once

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include <numerion/interpreter.h>

#include "host/diagram/domain.h"
#include "tests/support/run.h"

namespace test {

inline NyPtr toArray(const std::string& text) { return nyCreateString(text); }
inline NyPtr toArray(double number) { return nyCreateDoubleScalar(number); }
inline NyPtr toArray(const std::vector<double>& row) { return nyCreateDoubleMatrix(1, row.size(), row.data()); }

inline std::vector<double> numbersOf(const nyArray* array) {
  return {nyGetDoubles(array).begin(), nyGetDoubles(array).end()};
}

inline Texts textsOf(const nyArray* cell) {
  Texts texts;
  for (size_t i = 0; i < nyGetNumberOfElements(cell); ++i) {
    texts.push_back(nyArrayToString(nyGetCell(cell, i)));
  }
  return texts;
}

/// Calls a host switch.
template <class... Inputs>
NyPtr feature(const std::string& name, const Inputs&... inputs) {
  host::mechanicalDomain();
  return inEvaluate("feature", {toArray(name).get(), toArray(inputs).get()...});
}

/// The text of a block's parameter, or of a note that the domain has left on it.
inline std::string parameter(const host::Model& model, const std::string& block, const std::string& name) {
  return nyArrayToString(model.block(block).fetch(name).get());
}

/// For each machine, whether the last compile took it over from the one before.
inline std::vector<bool> reused(const host::Model& model) {
  const NyPtr data = feature("TorvaneChecksum", "compiledata", model.fullName());
  std::vector<bool> flags;
  for (size_t i = 0; i < nyGetNumberOfElements(data.get()); ++i) {
    flags.push_back(nyGetScalar(nyGetField(data.get(), i, "Reused")) != 0);
  }
  return flags;
}

/// Runs `before` ahead of each call of a host function, for the length of a scope. It may throw to fail the call.
class Spy {
 public:
  Spy(const std::string& function, const InFunction& before) : function_(function) {
    host::mechanicalDomain();
    wrapped_ = inDefineFunction(function, [this, before](const InCall& call) {
      before(call);
      wrapped_(call);
    });
  }
  Spy(const Spy&) = delete;
  Spy& operator=(const Spy&) = delete;
  ~Spy() { inDefineFunction(function_, wrapped_); }

 private:
  std::string function_;
  InFunction wrapped_;
};

/// Collects what a model's viewer is sent, for the length of a scope.
class Transcript {
 public:
  explicit Transcript(host::Model& model) : model_(model) {
    model.viewer().recordTo([this](const std::string& text) {
      lines.push_back(host::Json::parse(text));
      if (onCommand) {
        onCommand(lines.back()["command"]);
      }
    });
  }
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;
  ~Transcript() { model_.viewer().recordTo({}); }

  /// The commands since the last call, separated by blanks.
  std::string take() {
    std::string commands;
    for (const host::Json& line : std::exchange(lines, {})) {
      commands += (commands.empty() ? "" : " ") + line["command"].get<std::string>();
    }
    return commands;
  }

  std::vector<host::Json> linesOf(const std::string& command) const {
    std::vector<host::Json> found;
    std::ranges::copy_if(lines, std::back_inserter(found),
                         [&](const auto& line) { return line["command"] == command; });
    return found;
  }

  std::vector<host::Json> lines;
  /// Runs inside the viewer's call. It may throw to fail the command.
  std::function<void(const std::string& command)> onCommand;

 private:
  host::Model& model_;
};

}  // namespace test
