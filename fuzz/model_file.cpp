// Model files, from the JSON text through compiling and a few steps.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/brief_run.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  fuzz::silenceConsole();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::loadAndRunBriefly({reinterpret_cast<const char*>(data), size});
  return 0;
}
