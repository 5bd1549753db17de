#include "mechanical/core/hostcalls.h"

#include <numerion/interpreter.h>
#include <wirebench/network.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "mechanical/core/error.h"
#include "mechanical/core/nycleaner.h"

namespace mech {
namespace {

/// The array library's error mode while the interpreter traps errors.
constexpr int kTrapErrors = -1;
constexpr double kUnknownModel = -1;

bool isModelDirty(const NyPtr& model) {
  return nyArrayToString(evalHostFunction("mech_bdDirty", {model.get()}).get()) == "on";
}

void setModelDirty(const NyPtr& model, bool dirty) {
  runHostFunction("mech_bdDirty", {model.get(), nyCreateDoubleScalar(dirty ? 1 : 0).get()});
}

bool matchesSizePattern(const nyArray* array, int rows, int columns) {
  if (rows == 0 || columns == 0) {
    return std::cmp_equal(nyGetNumberOfElements(array), rows + columns);
  }
  const auto matches = [](std::size_t size, int pattern) {
    return pattern > 0 ? std::cmp_equal(size, pattern) : size > 0 && size % -pattern == 0;
  };
  return matches(nyGetM(array), rows) && matches(nyGetN(array), columns);
}

}  // namespace

void callHostFunction(std::span<NyPtr> outputs, const std::vector<const nyArray*>& inputs, const char* name,
                      Quiet quiet) {
  const int errorMode = nySetErrorMode(kTrapErrors);
  const bool failed = inCallFcnWithTrap(outputs, inputs, name) != 0;
  nySetErrorMode(errorMode);
  if (failed && quiet == Quiet::No) {
    throw QVNumerionError(name, nyGetLastErrMsg());
  }
}

NyPtr evalHostFunction(const char* name, const std::vector<const nyArray*>& inputs, Quiet quiet) {
  NyPtr result;
  callHostFunction({&result, 1}, inputs, name, quiet);
  return result;
}

void runHostFunction(const char* name, const std::vector<const nyArray*>& inputs, Quiet quiet) {
  callHostFunction({}, inputs, name, quiet);
}

NyPtr getParamOfArray(const nyArray* block, const char* name) {
  return evalHostFunction("propfetch", {block, nyCreateString(name).get()});
}

NyPtr getParam(double handle, const char* name) { return getParamOfArray(nyCreateDoubleScalar(handle).get(), name); }

NyPtr getParamByPath(const std::string& path, const char* name) {
  return getParamOfArray(nyCreateString(path).get(), name);
}

void setParam(double handle, const char* name, const std::string& value) {
  NyCleaner arrays;
  runHostFunction("propstore",
                  {arrays.createDoubleScalar(handle), arrays.createString(name), arrays.createString(value)});
}

void setMechParams(const std::string& path, const std::vector<std::string>& params,
                   const std::vector<const nyArray*>& values) {
  const InCallbackGuard guard(path);
  qvAssert(params.size() == values.size(), "params.size() == values.size()");
  NyCleaner arrays;
  std::vector<const nyArray*> inputs = {arrays.createString(path)};
  for (std::size_t i = 0; i < params.size(); ++i) {
    inputs.push_back(arrays.createString(params[i]));
    inputs.push_back(values[i]);
  }
  runHostFunction("mech_propstore", inputs);
}

void setMechParam(const std::string& path, const std::string& param, const nyArray* value) {
  setMechParams(path, {param}, {value});
}

bool isModelDirty(const std::string& model) { return isModelDirty(nyCreateString(model)); }

bool isModelDirty(double model) { return isModelDirty(nyCreateDoubleScalar(model)); }

void setModelDirty(const std::string& model, bool dirty) { setModelDirty(nyCreateString(model), dirty); }

void setModelDirty(double model, bool dirty) { setModelDirty(nyCreateDoubleScalar(model), dirty); }

double rootModelHandle(const nyArray* block) {
  const NyPtr root = evalHostFunction("diagroot", {block}, Quiet::Yes);
  if (!root) {
    return kUnknownModel;
  }
  const NyPtr handle = getParamOfArray(root.get(), "Handle");
  const std::span<const double> values = nyGetDoubles(handle.get());
  return values.empty() ? kUnknownModel : values.front();
}

double rootModelHandleOf(double handle) { return rootModelHandle(nyCreateDoubleScalar(handle).get()); }

double rootModelHandleOf(const std::string& path) { return rootModelHandle(nyCreateString(path).get()); }

WBObject* blockObjectOfPath(const std::string& path) { return ArrayToWBObject(nyCreateString(path).get()); }

WBObject* blockObjectOfHandle(double handle) { return ArrayToWBObject(nyCreateDoubleScalar(handle).get()); }

bool isRealFiniteArray(const nyArray* array, int rows, int columns) {
  return nyIsFullDouble(array) && nyGetDimensions(array).size() == 2 &&
         std::ranges::all_of(nyGetDoubles(array), [](double value) { return std::isfinite(value); }) &&
         matchesSizePattern(array, rows, columns);
}

InCallbackGuard::InCallbackGuard(std::span<const std::string> paths) {
  std::ranges::transform(paths, std::back_inserter(fObjects), blockObjectOfPath);
  setInCallback(true);
}

InCallbackGuard::InCallbackGuard(std::span<const double> handles) {
  std::ranges::transform(handles, std::back_inserter(fObjects), blockObjectOfHandle);
  setInCallback(true);
}

void InCallbackGuard::setInCallback(bool inCallback) {
  for (WBObject* object : fObjects) {
    if (object) {
      qvInCallback(object, inCallback);
    }
  }
}

}  // namespace mech
