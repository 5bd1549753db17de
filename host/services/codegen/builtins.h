#pragma once

// The scalar kinds of a record's fields, in memory and in C.

#include <wirebench/emtk_cg.h>

#include <cstring>

#include "common/text/c_literals.h"

namespace emtk_cg {

template <class Value>
Value load(const char* address) {
  Value value;
  std::memcpy(&value, address, sizeof(Value));
  return value;
}

constexpr size_t sizeOf(builtin tag) {
  switch (tag) {
    case builtin::real: return sizeof(double);
    case builtin::boolean: return sizeof(uint8_t);
    case builtin::string: return sizeof(const char*);
    default: return sizeof(int32_t);
  }
}

constexpr const char* typeNameOf(builtin tag) {
  switch (tag) {
    case builtin::real: return "real_t";
    case builtin::boolean: return "boolean_t";
    case builtin::string: return "const char_t *";
    default: return "int32_t";
  }
}

/// The C constant of the value at `address`.
inline std::string literalOf(builtin tag, const char* address) {
  switch (tag) {
    case builtin::real: return common::cShortNumber(load<double>(address));
    case builtin::boolean: return std::to_string(load<uint8_t>(address));
    case builtin::string: return load<const char*>(address) ? common::cString(load<const char*>(address)) : "0";
    default: return std::to_string(load<int32_t>(address));
  }
}

}  // namespace emtk_cg
