#pragma once

#include <string>
#include <string_view>

struct nyArray;

/// Receives one dialog parameter of a block. The value stays the block's.
using QVBlockDataCallback = void (*)(const char* name, const nyArray* value, void* context);

/// A model, a block (its "simulation object") or a port. While it lives it can be found by handle and by path.
class WBObject {
 public:
  explicit WBObject(std::string fullName);
  WBObject(const WBObject&) = delete;
  WBObject& operator=(const WBObject&) = delete;
  virtual ~WBObject();

  /// Above 0 and never given twice.
  double handle() const { return handle_; }
  /// "model" or "model/block"; empty for a port.
  const std::string& fullName() const { return fullName_; }

  /// Turns the dialog's entries into the values that visitParameters hands out.
  virtual void evaluateParameters() {}
  virtual void visitParameters(QVBlockDataCallback /*callback*/, void* /*context*/) const {}

  /// True while a plug-in writes the object's parameters, which then is no edit by the user.
  bool inCallback() const { return callbackDepth_ > 0; }
  void markCallback(bool entering) { callbackDepth_ += entering ? 1 : -1; }

 protected:
  void setFullName(std::string fullName);
  /// Leaves the path to another object. This one keeps its name, but is found by handle only.
  void withdrawName();

 private:
  double handle_;
  std::string fullName_;
  int callbackDepth_ = 0;
};

/// The living object of a handle or a path; null when there is none.
WBObject* wbFindObject(double handle);
WBObject* wbFindObject(std::string_view fullName);

/// The object that a host array names by path or by handle; null when there is none. Nothing is to be released.
WBObject* ArrayToWBObject(const nyArray* pathOrHandle);
