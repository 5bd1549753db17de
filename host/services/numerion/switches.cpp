#include <numerion/switches.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "common/immortal.h"
#include "host/services/numerion/builtins.h"

namespace {

struct Switch {
  int value = 0;
  InFunction handler;
};

using Switches = std::map<std::string, Switch, std::less<>>;

Switches& switches() {
  static common::Immortal<Switches> instance(Switches{{"CGWProjections", Switch()}});
  return *instance;
}

Switch& findSwitch(std::string_view name) {
  const auto found = switches().find(name);
  if (found == switches().end()) nyErrMsgTxt("Unknown feature '" + std::string(name) + "'.");
  return found->second;
}

}  // namespace

bool svRegisterFeature(std::string_view name, int initialValue, InFunction handler) {
  switches()[std::string(name)] = {initialValue, std::move(handler)};
  return true;
}

int svIsFeatureEnabled(std::string_view name) {
  const auto found = switches().find(name);
  return found == switches().end() ? 0 : found->second.value;
}

void host::builtins::feature(const InCall& call) {
  Switch& entry = findSwitch(call.text(0));
  if (entry.handler) {
    entry.handler({call.inputs.subspan(1), call.outputCount, call.outputs});
    for (NyPtr& output : call.outputs) {
      if (!output) output = nyCreateDoubleMatrix(0, 0);
    }
    return;
  }

  call.setResult(nyCreateDoubleScalar(entry.value));
  if (call.inputs.size() > 1) {
    const double value = call.number(1);
    if (!(std::abs(value) <= std::numeric_limits<int>::max()))
      nyErrMsgTxt("The value of a feature must be an integer.");
    entry.value = static_cast<int>(value);
  }
}
