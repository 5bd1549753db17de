#pragma once

#include <cstdarg>

namespace host {

/// Formats a text and hands it to the console.
void printToConsole(const char* format, va_list arguments);

}  // namespace host
