#pragma once

#include <utility>

namespace common {

/// A static object that is never destroyed: it can be used from other static destructors, and never calls into a
/// library that has already shut down. Declare it as a function's local static.
template <class T>
union Immortal {
 public:
  template <class... Args>
  explicit Immortal(Args&&... args) : value_(std::forward<Args>(args)...) {}
  ~Immortal() {}

  T& operator*() { return value_; }
  T* operator->() { return &value_; }

 private:
  T value_;
};

}  // namespace common
