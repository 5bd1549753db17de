#include <wirebench/cg.h>

#include <filesystem>

void cgWritePrelude(const std::string& folder) {
  constexpr const char* kPrelude =
#include "prelude.inc"
      ;
  cgWriteFile(std::filesystem::path(folder) / kCgPreludeName, kPrelude);
}
