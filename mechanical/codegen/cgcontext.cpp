/*
 * Creates the context with callbacks that lead its allocations, fatal errors, printing and
 * assertions back into this plug-in.
 */
#include "mechanical/codegen/cgcontext.h"

#include <numerion/kub.h>

#include <array>
#include <cstdio>

#include "mechanical/core/error.h"
#include "mechanical/core/memory.h"

namespace mech {
namespace {

void onFatalError() { failAssertion({}, "Fatal error thown by cg_ir."); }

__attribute__((format(printf, 1, 0))) void onPrint(const char* format, va_list arguments) {
  std::array<char, 4096> text = {};
  // Longer text is cut to 4095 characters and still terminated.
  std::vsnprintf(text.data(), text.size(), format, arguments);
  // Passed as an argument, because a percent sign in the finished text would otherwise be read as
  // a format.
  kubPrintf("%s", text.data());
}

void onAssertion(const char* file, int line, const char* text) { throw QVAssertion(file, line, nullptr, text); }

}  // namespace

CgContext createCgContext() {
  return {cg_ctx_create({qvCallocChecked, qvFree, onFatalError, onPrint, onAssertion}), cg_ctx_destroy};
}

}  // namespace mech
