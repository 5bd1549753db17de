#include "dynacore/dynacore_common/records/memory.h"

#include <cstdlib>

#include "dynacore/dynacore_common/records/errors.h"

namespace dynacore {
namespace {

constexpr MechanismAllocator kLibraryAllocator{std::calloc, std::free};

MechanismAllocator installed = kLibraryAllocator;

}  // namespace

void installAllocator(const MechanismAllocator* allocator) {
  installed = allocator != nullptr ? *allocator : kLibraryAllocator;
}

void* engineMalloc(std::size_t bytes) {
  if (bytes == 0) return nullptr;
  void* block = installed.allocate(bytes, 1);
  if (block == nullptr) throw OutOfMemory(setErrorMsg("Insufficient heap space."));
  return block;
}

void engineFree(void* block) {
  if (block != nullptr) installed.release(block);
}

}  // namespace dynacore
