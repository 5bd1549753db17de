#include "mechanical/core/memory.h"

#include <numerion/hq.h>

#include "mechanical/core/error.h"

namespace mech {
namespace {

void* mechanismCalloc(std::size_t count, std::size_t size) {
  return count == 0 || size == 0 ? nullptr : hqCalloc(count, size);
}

}  // namespace

void* qvCallocChecked(std::size_t size) {
  void* block = mechanismCalloc(size, 1);
  if (size > 0 && !block) {
    throwMallocError();
  }
  return block;
}

void qvFree(void* block) { hqFree(block); }

const MechanismAllocator* mechanismAllocator() {
  static constexpr MechanismAllocator kAllocator = {mechanismCalloc, qvFree};
  return &kAllocator;
}

DoubleArray::DoubleArray(std::vector<double> values, bool isZero, std::int32_t typeCode)
    : qvArrayRead{isZero, typeCode, static_cast<std::int32_t>(values.size()), nullptr}, fValues(std::move(values)) {
  real = fValues.empty() ? nullptr : fValues.data();
}

std::unique_ptr<DoubleArray> newDoubleArray(int rows, int columns, bool isZero, std::int32_t typeCode) {
  return std::make_unique<DoubleArray>(std::vector<double>(std::max(rows * columns, 0)), isZero, typeCode);
}

}  // namespace mech
