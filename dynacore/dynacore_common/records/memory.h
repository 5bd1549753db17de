// The engine allocates only through the allocator that the Mechanism lends it, and never while it steps.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/records/binding.h"

namespace dynacore {

/// Makes this pair the one that the engine allocates through. Null, as at first, stands for the C library's.
void installAllocator(const MechanismAllocator* allocator);

/// A zero-filled block; null for 0 bytes. On failure records "Insufficient heap space." and throws OutOfMemory.
void* engineMalloc(std::size_t bytes);
void engineFree(void* block);

/// Lets standard containers use `engineMalloc`.
template <class T>
struct EngineAllocator {
  using value_type = T;

  EngineAllocator() = default;
  template <class U>
  EngineAllocator(const EngineAllocator<U>& /*other*/) {}

  T* allocate(std::size_t count) { return static_cast<T*>(engineMalloc(count * sizeof(T))); }
  void deallocate(T* block, std::size_t /*count*/) { engineFree(block); }
  bool operator==(const EngineAllocator&) const = default;
};

template <class T>
using Buffer = std::vector<T, EngineAllocator<T>>;

struct EngineDeleter {
  template <class T>
  void operator()(T* record) const {
    void* block = record;
    if constexpr (std::is_polymorphic_v<T>) block = dynamic_cast<void*>(record);
    record->~T();
    engineFree(block);
  }
};

template <class T>
using Owned = std::unique_ptr<T, EngineDeleter>;

/// A new record with its members' initial values.
template <class T>
Owned<T> makeOwned() {
  static_assert(std::is_nothrow_default_constructible_v<T>, "size a record's buffers once it has an owner");
  return Owned<T>(::new (engineMalloc(sizeof(T))) T());
}

/// Hangs a new record in an engine slot of the compiled mechanism, which owns it until `destroyRecord`.
template <class T, class Base>
T& createRecordAs(Base*& slot) {
  T* record = makeOwned<T>().release();
  slot = record;
  return *record;
}

template <class T>
T& createRecord(T*& slot) {
  return createRecordAs<T>(slot);
}

/// Frees the record in an engine slot, if there is one, and leaves the slot null.
template <class T>
void destroyRecord(T*& slot) {
  const Owned<T> record(std::exchange(slot, nullptr));
}

/// A short list that is stored in place.
template <class T, int Capacity>
class FixedList {
 public:
  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  void push_back(const T& item) { items_[size_++] = item; }
  void pop_back() { --size_; }

  T& operator[](int i) { return items_[i]; }
  const T& operator[](int i) const { return items_[i]; }
  T* begin() { return items_.data(); }
  T* end() { return items_.data() + size_; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + size_; }

 private:
  int size_ = 0;
  std::array<T, Capacity> items_{};
};

}  // namespace dynacore
