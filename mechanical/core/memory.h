// Memory that crosses to the host or to the engine. All else lives in standard containers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/records/binding.h"

namespace mech {

/// `size` zero bytes from the host's allocator, or null for none. Throws QVMallocError.
void* qvCallocChecked(std::size_t size);
void qvFree(void* block);

/// The allocator that each Mechanism lends to the engine. It gives null on failure.
const MechanismAllocator* mechanismAllocator();

/// A qvArrayRead that owns its values: for the fields of a record that are not tunable.
class DoubleArray : public qvArrayRead {
 public:
  DoubleArray(std::vector<double> values, bool isZero, std::int32_t typeCode);
  DoubleArray(const DoubleArray&) = delete;
  DoubleArray& operator=(const DoubleArray&) = delete;

 private:
  std::vector<double> fValues;
};

/// rows x columns zeros. Without any, `real` is null.
std::unique_ptr<DoubleArray> newDoubleArray(int rows, int columns, bool isZero, std::int32_t typeCode);

}  // namespace mech
