#pragma once

#include <numerion/ny.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace mech {

/// A scope that owns the host arrays made for a call, so that they can be passed around as plain pointers. For a
/// single array, its NyPtr does the same.
class NyCleaner {
 public:
  /// Takes an array over, and gives it back for use. Null is ignored.
  nyArray* add(NyPtr array);
  /// Hands an array that is held back to the caller.
  NyPtr release(const nyArray* array);

  // Each raises MC_MallocError if the host makes no array.
  nyArray* createString(std::string_view text) { return adopt(nyCreateString(text)); }
  nyArray* createDoubleScalar(double value) { return adopt(nyCreateDoubleScalar(value)); }
  nyArray* createLogicalScalar(bool value) { return adopt(nyCreateLogicalScalar(value)); }
  nyArray* createDoubleMatrix(std::size_t rows, std::size_t columns) {
    return adopt(nyCreateDoubleMatrix(rows, columns));
  }
  /// N x 1
  nyArray* createColumn(std::span<const double> values) {
    return adopt(nyCreateDoubleMatrix(values.size(), 1, values.data()));
  }
  /// N x 1
  nyArray* createStringCell(std::span<const std::string> texts);

  /// A text that evaluates to the array, always in brackets: "[5]".
  nyArray* nyArrayToText(const nyArray* array);
  nyArray* createArray(double value) { return nyArrayToText(createDoubleScalar(value)); }

 private:
  nyArray* adopt(NyPtr created);

  std::vector<NyPtr> fNyArrayList;
};

/// An N x 1 cell of texts.
NyPtr createStringCell(std::span<const std::string> texts);

using NamedValue = std::pair<const char*, NyPtr>;
/// A 1 x 1 struct, which takes the values over.
NyPtr createStruct(std::span<NamedValue> fields);

/// Stores the texts in the cell's elements from `firstIndex` on.
void fillCellWithStrings(std::span<const std::string> texts, nyArray* cell, std::size_t firstIndex = 0);

/// Replaces a dimension of -1 by the least that holds `count` elements.
void fitDimensions(int count, int& rows, int& columns);

}  // namespace mech
