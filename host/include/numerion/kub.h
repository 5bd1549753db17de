#pragma once

// The plug-in interface: what a plug-in asks of the host, and how the host loads one.

#include <span>
#include <string>
#include <string_view>

#include <numerion/ny.h>

/// Marks a function that the host looks up in a plug-in.
#define KUB_EXPORT extern "C" __attribute__((visibility("default")))

__attribute__((format(printf, 1, 2))) void kubPrintf(const char* format, ...);
void kubWarnMsgTxt(std::string_view message);
[[noreturn]] inline void kubErrMsgTxt(std::string_view message) { nyErrMsgTxt(message); }

/// Calls a host function by name; returns non-zero when it failed.
int kubCallNumerion(std::span<NyPtr> outputs, NyArgs inputs, std::string_view name);

/// Keeps the calling plug-in loaded, as this host does with every plug-in.
inline void kubLock() {}

/// Has `function` called once when the process exits, however often it is registered. It runs before the static
/// objects that exist now are destroyed.
void kubAtExit(void (*function)());

/// A loaded plug-in. Its symbols stay local to it, and it stays loaded until the process ends, because the classes,
/// switches and messages that it registers point into it. Loading it again gives the same module.
class KubPlugin {
 public:
  /// Loads "mechanical", "dynacore" or "geomport" from the folder of the host's own library, or raises an error.
  explicit KubPlugin(std::string_view name);

  /// An exported function, as in `function<void(Domain*)>("registerDomain")`. Raises an error when there is none.
  template <class Signature>
  Signature* function(const char* name) const {
    return reinterpret_cast<Signature*>(symbol(name));
  }

 private:
  void* symbol(const char* name) const;

  std::string path_;
  void* module_ = nullptr;
};
