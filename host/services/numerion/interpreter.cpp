#include <numerion/interpreter.h>

#include <algorithm>
#include <map>
#include <utility>

#include "common/immortal.h"
#include "host/services/numerion/builtins.h"

namespace {

struct Interpreter {
  std::map<std::string, InFunction, std::less<>> functions{
      {"arr2txt", host::builtins::arr2txt}, {"disp", host::builtins::disp},
      {"feature", host::builtins::feature}, {"full", host::builtins::full},
      {"get", host::builtins::get},         {"mech_register_enum", host::builtins::registerEnum},
  };
  std::string lastError;
};

Interpreter& interpreter() {
  static common::Immortal<Interpreter> instance;
  return *instance;
}

[[noreturn]] void refuseInput(size_t index, const char* complaint) {
  nyErrMsgTxt("Input " + std::to_string(index + 1) + " " + complaint + ".");
}

}  // namespace

const nyArray* InCall::input(size_t index) const {
  if (index >= inputs.size() || !inputs[index]) refuseInput(index, "is missing");
  return inputs[index];
}

std::string InCall::text(size_t index) const {
  if (!nyIsChar(input(index))) refuseInput(index, "must be a text");
  return nyArrayToString(inputs[index]);
}

double InCall::number(size_t index) const {
  const nyArray* array = input(index);
  if (nyIsEmpty(array) || !(nyIsDouble(array) || nyIsLogical(array))) refuseInput(index, "must be a number");
  return nyGetScalar(array);
}

InFunction inDefineFunction(std::string_view name, InFunction function) {
  return std::exchange(interpreter().functions[std::string(name)], std::move(function));
}

void inCallFcn(std::span<NyPtr> outputs, NyArgs inputs, std::string_view name) {
  const auto found = interpreter().functions.find(name);
  if (found == interpreter().functions.end() || !found->second) {
    nyErrMsgTxt("Undefined function '" + std::string(name) + "'.");
  }

  // Call a copy, since a function may replace itself.
  const InFunction function = found->second;
  std::vector<NyPtr> slots(std::max<size_t>(outputs.size(), 1));
  function({inputs, static_cast<int>(outputs.size()), slots});

  slots.resize(outputs.size());
  if (std::ranges::any_of(slots, std::logical_not())) {
    nyErrMsgTxt("Function '" + std::string(name) + "' left an output unset.");
  }
  std::ranges::move(slots, outputs.begin());
}

int inCallFcnWithTrap(std::span<NyPtr> outputs, NyArgs inputs, std::string_view name) {
  try {
    inCallFcn(outputs, inputs, name);
    return 0;
  } catch (const std::exception& error) {
    interpreter().lastError = error.what();
  } catch (...) {
    interpreter().lastError = "Unknown error.";
  }
  return 1;
}

std::string nyGetLastErrMsg() { return interpreter().lastError; }
