#include "host/diagram/matrix_text.h"

#include <array>
#include <charconv>
#include <vector>

#include <numerion/interpreter.h>

namespace host {
namespace {

void skip(std::string_view& text, std::string_view characters) {
  text.remove_prefix(std::min(text.find_first_not_of(characters), text.size()));
}

/// Appends the numbers of one row. False if it holds anything else.
bool parseRow(std::string_view row, std::vector<double>& values) {
  for (skip(row, " ,"); !row.empty(); skip(row, " ,")) {
    const std::string_view word = row.substr(0, row.find_first_of(" ,"));
    const auto [end, error] = std::from_chars(word.begin(), word.end(), values.emplace_back());
    if (error != std::errc() || end != word.end()) {
      return false;
    }
    row.remove_prefix(word.size());
  }
  return true;
}

NyPtr matrixFromRows(std::size_t rows, std::span<const double> values) {
  const std::size_t columns = values.size() / rows;
  NyPtr matrix = nyCreateDoubleMatrix(values.empty() ? 0 : rows, columns);
  for (std::size_t i = 0; i < values.size(); ++i) {
    nyGetPr(matrix.get())[i / columns + rows * (i % columns)] = values[i];
  }
  return matrix;
}

}  // namespace

void appendNumber(std::string& text, double number) {
  std::array<char, 32> digits{};
  text.append(digits.begin(), std::to_chars(digits.begin(), digits.end(), number).ptr);
}

std::string formatNumber(double number) {
  std::string text;
  appendNumber(text, number);
  return text;
}

std::string formatMatrix(std::size_t rows, std::span<const double> values) {
  return nyArrayToString(inEvaluate("arr2txt", {matrixFromRows(rows, values).get()}).get());
}

NyPtr parseMatrix(std::string_view text) {
  if (text.starts_with('[') && text.ends_with(']')) {
    text = text.substr(1, text.size() - 2);
  }
  std::vector<double> values;
  std::size_t columns = 0;
  for (std::size_t rows = 1;; ++rows) {
    const std::size_t end = text.find(';');
    if (!parseRow(text.substr(0, end), values)) {
      return nullptr;
    }
    columns = rows == 1 ? values.size() : columns;
    if (values.size() != rows * columns) {
      return nullptr;
    }
    if (end == std::string_view::npos) {
      return matrixFromRows(rows, values);
    }
    text.remove_prefix(end + 1);
  }
}

}  // namespace host
