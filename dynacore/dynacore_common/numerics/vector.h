// Small fixed-size vectors and matrices: plain values that the compiler keeps in registers.
#pragma once

#include <cmath>

namespace dynacore {

template <int N>
struct Vector {
  double entries[N] = {};

  static Vector from(const double* values) {
    Vector v;
    for (int i = 0; i < N; ++i) v[i] = values[i];
    return v;
  }
  void copyTo(double* values) const {
    for (int i = 0; i < N; ++i) values[i] = entries[i];
  }

  double& operator[](int i) { return entries[i]; }
  double operator[](int i) const { return entries[i]; }

  Vector& operator+=(const Vector& other) {
    for (int i = 0; i < N; ++i) entries[i] += other[i];
    return *this;
  }
  Vector& operator-=(const Vector& other) {
    for (int i = 0; i < N; ++i) entries[i] -= other[i];
    return *this;
  }
  Vector& operator*=(double factor) {
    for (double& entry : entries) entry *= factor;
    return *this;
  }
  Vector& operator/=(double divisor) {
    for (double& entry : entries) entry /= divisor;
    return *this;
  }

  friend Vector operator+(Vector a, const Vector& b) { return a += b; }
  friend Vector operator-(Vector a, const Vector& b) { return a -= b; }
  friend Vector operator-(Vector a) { return a *= -1.0; }
  friend Vector operator*(double factor, Vector a) { return a *= factor; }
  friend Vector operator*(Vector a, double factor) { return a *= factor; }
  friend Vector operator/(Vector a, double divisor) { return a /= divisor; }
};

using Vector2 = Vector<2>;
using Vector3 = Vector<3>;

template <int N>
double dot(const Vector<N>& a, const Vector<N>& b) {
  double sum = a[0] * b[0];
  for (int i = 1; i < N; ++i) sum += a[i] * b[i];
  return sum;
}

template <int N>
double norm(const Vector<N>& a) {
  return std::sqrt(dot(a, a));
}

template <int N>
Vector<N> normalised(const Vector<N>& a) {
  return a / norm(a);
}

inline Vector3 cross(const Vector3& a, const Vector3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// In the plane a plain number stands for a vector along the normal, so that one formula serves both dimensions.
inline double dot(double a, double b) { return a * b; }
inline double norm(double a) { return std::abs(a); }
inline double cross(const Vector2& a, const Vector2& b) { return a[0] * b[1] - a[1] * b[0]; }
inline Vector2 cross(double a, const Vector2& b) { return {-a * b[1], a * b[0]}; }
inline Vector2 cross(const Vector2& a, double b) { return {a[1] * b, -a[0] * b}; }

/// A square matrix, column-major like the arrays of the compiled record.
template <int N>
struct Matrix {
  Vector<N> columns[N] = {};

  static Matrix from(const double* values) {
    Matrix m;
    for (int j = 0; j < N; ++j) m.columns[j] = Vector<N>::from(values + N * j);
    return m;
  }
  static Matrix identity() noexcept {
    Matrix m;
    for (int i = 0; i < N; ++i) m(i, i) = 1;
    return m;
  }
  /// The symmetric matrix whose upper triangle is entry(i, j), i <= j.
  template <class Entry>
  static Matrix symmetric(Entry entry) {
    Matrix m;
    for (int j = 0; j < N; ++j) {
      for (int i = 0; i <= j; ++i) m(i, j) = m(j, i) = entry(i, j);
    }
    return m;
  }
  void copyTo(double* values) const {
    for (int j = 0; j < N; ++j) columns[j].copyTo(values + N * j);
  }

  double& operator()(int i, int j) { return columns[j][i]; }
  double operator()(int i, int j) const { return columns[j][i]; }
  Vector<N> row(int i) const {
    Vector<N> v;
    for (int j = 0; j < N; ++j) v[j] = columns[j][i];
    return v;
  }

  Matrix& operator+=(const Matrix& other) {
    for (int j = 0; j < N; ++j) columns[j] += other.columns[j];
    return *this;
  }
  Matrix& operator-=(const Matrix& other) {
    for (int j = 0; j < N; ++j) columns[j] -= other.columns[j];
    return *this;
  }

  friend Matrix operator+(Matrix a, const Matrix& b) { return a += b; }
  friend Matrix operator-(Matrix a, const Matrix& b) { return a -= b; }
  friend Matrix operator*(double factor, Matrix a) {
    for (Vector<N>& column : a.columns) column *= factor;
    return a;
  }
  friend Vector<N> operator*(const Matrix& a, const Vector<N>& x) {
    Vector<N> sum = a.columns[0] * x[0];
    for (int j = 1; j < N; ++j) sum += a.columns[j] * x[j];
    return sum;
  }
  friend Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix product;
    for (int j = 0; j < N; ++j) product.columns[j] = a * b.columns[j];
    return product;
  }
};

using Matrix2 = Matrix<2>;
using Matrix3 = Matrix<3>;

template <int N>
Matrix<N> transposed(const Matrix<N>& a) {
  Matrix<N> t;
  for (int j = 0; j < N; ++j) t.columns[j] = a.row(j);
  return t;
}

/// aᵀ x
template <int N>
Vector<N> transposeTimes(const Matrix<N>& a, const Vector<N>& x) {
  Vector<N> product;
  for (int j = 0; j < N; ++j) product[j] = dot(a.columns[j], x);
  return product;
}

/// a bᵀ
template <int N>
Matrix<N> outer(const Vector<N>& a, const Vector<N>& b) {
  Matrix<N> product;
  for (int j = 0; j < N; ++j) product.columns[j] = a * b[j];
  return product;
}

}  // namespace dynacore
