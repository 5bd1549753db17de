#pragma once

#include <utility>

namespace host {

/// A static object that is never destroyed, so that plug-ins can use it from their own static destructors and it never
/// runs a destructor of theirs too late. Declare it as a function's local static.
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

}  // namespace host
