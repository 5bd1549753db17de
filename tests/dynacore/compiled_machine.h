// A machine as the compiler hands it over, for tests that run the engine's routines on it themselves.
#pragma once

#include <memory>
#include <vector>

#include "common/records/engine_exports.h"
#include "dynacore/dynacore_common/records/errors.h"
#include "dynacore/dynacore_common/records/method_tables.h"
#include "tests/support/run.h"

namespace test {

class CompiledMachine {
 public:
  explicit CompiledMachine(const Diagram& diagram) : model_(diagram.load()), mechanism(compile(*model_)) {}
  CompiledMachine(const CompiledMachine&) = delete;
  CompiledMachine& operator=(const CompiledMachine&) = delete;
  ~CompiledMachine() { destroyEngineMechanism(&mechanism); }

  /// Builds the engine's state, with all states zero. Throws the engine's error.
  Mechanism& build() {
    if (createEngineMechanism(&mechanism)) throw dynacore::EngineError();
    state.assign(mechanism.data->numBlock1States, 0);
    mechanism.state = state.data();
    return mechanism;
  }

  /// The tree joint of this block.
  Joint& joint(const std::string& name) const {
    for (Joint& joint : dynacore::movingJoints(mechanism)) {
      if (std::string_view(joint.blockName).ends_with('/' + name)) return joint;
    }
    throw std::out_of_range("no tree joint " + name);
  }

 private:
  static Mechanism& compile(host::Model& model) {
    model.update();
    return mechanismOf(model);
  }

  std::unique_ptr<host::Model> model_;

 public:
  Mechanism& mechanism;
  std::vector<double> state;
};

}  // namespace test
