// Numbers as a dialog shows them: "5", "[1 2 3]", "[1 2;3 4]".
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <numerion/ny.h>

namespace host {

/// Appends the shortest text that reads back as the same number, whatever the locale.
void appendNumber(std::string& text, double number);
std::string formatNumber(double number);

/// `values` stand row by row.
std::string formatMatrix(std::size_t rows, std::span<const double> values);

/// Blanks or commas part the columns and semicolons the rows. Null for any other text.
NyPtr parseMatrix(std::string_view text);

}  // namespace host
