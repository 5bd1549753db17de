// Calls into the host's interpreter. A failure raises QVNumerionError.
#pragma once

#include <numerion/ny.h>
#include <wirebench/object.h>

#include <span>
#include <string>
#include <vector>

namespace mech {

/// Whether the failure of a host function is ignored, which leaves its outputs as they were.
enum class Quiet { No, Yes };

/// Calls a function by name with the interpreter's errors trapped. The inputs are only borrowed.
void callHostFunction(std::span<NyPtr> outputs, const std::vector<const nyArray*>& inputs, const char* name,
                      Quiet quiet = Quiet::No);

/// callHostFunction with one output; null after a quiet failure.
NyPtr evalHostFunction(const char* name, const std::vector<const nyArray*>& inputs = {}, Quiet quiet = Quiet::No);
/// callHostFunction without outputs.
void runHostFunction(const char* name, const std::vector<const nyArray*>& inputs = {}, Quiet quiet = Quiet::No);

/// One value for a path or a handle, a cell for a vector of handles.
NyPtr getParamOfArray(const nyArray* block, const char* name);
NyPtr getParam(double handle, const char* name);
NyPtr getParamByPath(const std::string& path, const char* name);
void setParam(double handle, const char* name, const std::string& value);

/// Writes the product's own parameters of a block without starting a recompile.
void setMechParams(const std::string& path, const std::vector<std::string>& params,
                   const std::vector<const nyArray*>& values);
void setMechParam(const std::string& path, const std::string& param, const nyArray* value);

bool isModelDirty(const std::string& model);
bool isModelDirty(double model);
void setModelDirty(const std::string& model, bool dirty);
void setModelDirty(double model, bool dirty);

/// The handle of the diagram that holds a block, or -1 for a block that the host does not know.
double rootModelHandle(const nyArray* block);
double rootModelHandleOf(double handle);
double rootModelHandleOf(const std::string& path);

/// Null for a block that the host does not know.
WBObject* blockObjectOfPath(const std::string& path);
WBObject* blockObjectOfHandle(double handle);

/// Whether a full array holds real, finite doubles in the shape rows x columns. A negative dimension stands for any
/// positive multiple of it; with a dimension of 0, the other is the number of elements in any shape.
bool isRealFiniteArray(const nyArray* array, int rows, int columns);

/// Marks blocks as being inside a callback for its lifetime, so that writing their parameters starts no recompile.
class InCallbackGuard {
 public:
  explicit InCallbackGuard(const std::string& path) : InCallbackGuard(std::span(&path, 1)) {}
  explicit InCallbackGuard(double handle) : InCallbackGuard(std::span(&handle, 1)) {}
  explicit InCallbackGuard(std::span<const std::string> paths);
  explicit InCallbackGuard(std::span<const double> handles);
  InCallbackGuard(const InCallbackGuard&) = delete;
  InCallbackGuard& operator=(const InCallbackGuard&) = delete;
  ~InCallbackGuard() { setInCallback(false); }

 private:
  void setInCallback(bool inCallback);

  std::vector<WBObject*> fObjects;
};

}  // namespace mech
