#include <dlfcn.h>
#include <numerion/hq.h>
#include <numerion/interpreter.h>
#include <numerion/kub.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "common/immortal.h"
#include "common/text/printable.h"
#include "host/services/numerion/console.h"

namespace {

std::filesystem::path ownFolder() {
  Dl_info library{};
  dladdr(reinterpret_cast<void*>(&ownFolder), &library);
  return std::filesystem::absolute(library.dli_fname).parent_path();
}

}  // namespace

void kubPrintf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  host::printToConsole(format, arguments);
  va_end(arguments);
}

// A warning may quote names, which may hold control characters; the lines of its own text stay.
void kubWarnMsgTxt(std::string_view message) { hqPrintf("Warning: %s\n", common::printableLines(message).c_str()); }

int kubCallNumerion(std::span<NyPtr> outputs, NyArgs inputs, std::string_view name) {
  return inCallFcnWithTrap(outputs, inputs, name);
}

void kubAtExit(void (*function)()) {
  static common::Immortal<std::set<void (*)()>> registered;
  if (registered->insert(function).second) std::atexit(function);
}

KubPlugin::KubPlugin(std::string_view name)
    : path_((ownFolder() / name).string() + ".so"), module_(dlopen(path_.c_str(), RTLD_LAZY | RTLD_LOCAL)) {
  if (!module_) nyErrMsgTxt("Cannot load a plug-in: " + std::string(dlerror()));
}

void* KubPlugin::symbol(const char* name) const {
  void* address = dlsym(module_, name);
  if (!address) nyErrMsgTxt(path_ + " does not export '" + name + "'.");
  return address;
}
