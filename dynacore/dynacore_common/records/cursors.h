// Ports and state vectors are handed from element to element as cursors. Each element takes its own entries, so the
// order of the visit is the layout of the port.
#pragma once

#include "dynacore/dynacore_common/numerics/vector.h"

namespace dynacore {

/// Reads an input port, which is an array of pointers to its elements.
struct InputCursor {
  const double* const* next;

  double read() { return **next++; }
  template <int N>
  Vector<N> read() {
    Vector<N> values;
    for (double& value : values.entries) value = read();
    return values;
  }
};

/// Reads a state vector.
struct StateCursor {
  const double* next;

  double read() { return *next++; }
  template <int N>
  Vector<N> read() {
    next += N;
    return Vector<N>::from(next - N);
  }
};

/// Writes an output port, a state vector or its derivative.
struct OutputCursor {
  double* next;

  void write(double value) { *next++ = value; }
  template <int N>
  void write(const Vector<N>& values) {
    values.copyTo(next);
    next += N;
  }
  void write(const Matrix3& matrix) {
    for (const Vector3& column : matrix.columns) write(column);
  }
};

}  // namespace dynacore
