#pragma once

// The host's interpreter: a table of functions that are called by name. "feature", "full", "arr2txt", "get", "disp"
// and "mech_register_enum" are there from the start.

#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include <numerion/ny.h>

/// One call, as the called function sees it. The function fails by throwing, usually through nyErrMsgTxt.
struct InCall {
  NyArgs inputs;
  /// How many outputs the caller asked for.
  int outputCount = 0;
  /// One slot for each output, and one even when none was asked for.
  std::span<NyPtr> outputs;

  /// These raise an error when the input is missing or of another class.
  const nyArray* input(size_t index) const;
  std::string text(size_t index) const;
  double number(size_t index) const;

  void setResult(NyPtr value) const { outputs[0] = std::move(value); }
};

using InFunction = std::function<void(const InCall&)>;

/// Defines, replaces or (with an empty function) removes `name`, and returns its previous definition.
InFunction inDefineFunction(std::string_view name, InFunction function);

/// Defines a function for the length of a scope.
class InScopedFunction {
 public:
  InScopedFunction(std::string name, InFunction function)
      : name_(std::move(name)), previous_(inDefineFunction(name_, std::move(function))) {}
  InScopedFunction(const InScopedFunction&) = delete;
  InScopedFunction& operator=(const InScopedFunction&) = delete;
  ~InScopedFunction() { inDefineFunction(name_, std::move(previous_)); }

 private:
  std::string name_;
  InFunction previous_;
};

/// Calls a function and lets its errors pass. An unknown name and an output left unset are errors too, and after an
/// error the outputs are as they were.
void inCallFcn(std::span<NyPtr> outputs, NyArgs inputs, std::string_view name);

/// Calls a function for one output.
inline NyPtr inEvaluate(std::string_view name, std::initializer_list<const nyArray*> inputs = {}) {
  NyPtr result;
  inCallFcn({&result, 1}, inputs, name);
  return result;
}

/// Calls a function for no output.
inline void inRun(std::string_view name, std::initializer_list<const nyArray*> inputs = {}) {
  inCallFcn({}, inputs, name);
}

/// As inCallFcn, but catches every error: returns non-zero then, and nyGetLastErrMsg tells why.
int inCallFcnWithTrap(std::span<NyPtr> outputs, NyArgs inputs, std::string_view name);

/// The text of the last trapped error.
std::string nyGetLastErrMsg();
