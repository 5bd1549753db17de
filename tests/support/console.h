#pragma once

#include <string>

#include <numerion/hq.h>

namespace test {

/// Collects what is printed, warnings and assertion reports included, for the length of a scope.
class Console {
 public:
  Console() : previous_(hqSetConsole([this](std::string_view printed) { text += printed; })) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  ~Console() { hqSetConsole(std::move(previous_)); }

  std::string text;

 private:
  HqConsole previous_;
};

}  // namespace test
