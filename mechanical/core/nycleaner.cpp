#include "mechanical/core/nycleaner.h"

#include <algorithm>

#include "mechanical/core/error.h"
#include "mechanical/core/hostcalls.h"

namespace mech {

nyArray* NyCleaner::add(NyPtr array) { return array ? fNyArrayList.emplace_back(std::move(array)).get() : nullptr; }

NyPtr NyCleaner::release(const nyArray* array) {
  const auto held = std::ranges::find(fNyArrayList, array, &NyPtr::get);
  qvAssert(held != fNyArrayList.end(), "iter != fNyArrayList.end()");
  NyPtr released = std::move(*held);
  fNyArrayList.erase(held);
  return released;
}

nyArray* NyCleaner::adopt(NyPtr created) {
  if (!created) {
    throw ErrExcept(MC_MallocError);
  }
  return add(std::move(created));
}

nyArray* NyCleaner::createStringCell(std::span<const std::string> texts) {
  return adopt(mech::createStringCell(texts));
}

nyArray* NyCleaner::nyArrayToText(const nyArray* array) {
  const std::string text = nyArrayToString(evalHostFunction("arr2txt", {array}).get());
  return createString(text.starts_with('[') ? text : "[" + text + "]");
}

NyPtr createStringCell(std::span<const std::string> texts) {
  NyPtr cell = nyCreateCellMatrix(texts.size(), 1);
  fillCellWithStrings(texts, cell.get());
  return cell;
}

NyPtr createStruct(std::span<NamedValue> fields) {
  std::vector<std::string> names;
  for (const auto& [name, value] : fields) {
    names.emplace_back(name);
  }
  NyPtr result = nyCreateStructMatrix(1, 1, std::move(names));
  for (auto& [name, value] : fields) {
    nySetField(result.get(), 0, name, std::move(value));
  }
  return result;
}

void fillCellWithStrings(std::span<const std::string> texts, nyArray* cell, std::size_t firstIndex) {
  for (const std::string& text : texts) {
    nySetCell(cell, firstIndex++, nyCreateString(text));
  }
}

void fitDimensions(int count, int& rows, int& columns) {
  const auto leastFor = [count](int other) { return other > 0 ? (count + other - 1) / other : count; };
  if (rows == -1) {
    rows = leastFor(columns);
  }
  if (columns == -1) {
    columns = leastFor(rows);
  }
  qvAssert(count <= rows * columns, "len <= (unsigned int) (m * n)");
}

}  // namespace mech
