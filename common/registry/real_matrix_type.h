#pragma once

#include <numerion/xo_types.h>

#include <memory>
#include <string>
#include <vector>

namespace common {

/// Carries a `std::vector<double>` of one fixed size, column-major, to and from host arrays.
class RealMatrixNC final : public NumerionConversion {
 public:
  RealMatrixNC(size_t rows, size_t columns) : rows_(rows), columns_(columns) {}

  /// A vector may come in any shape; a matrix only in its own.
  XOValue fromHostArray(const nyArray* array) const override {
    const auto values = nyGetDoubles(array);
    const bool hasSize = values.size() == rows_ * columns_;
    if (rows_ == 1 || columns_ == 1) {
      if (!hasSize) {
        throw GenericException("Parameter must be double array of length " + std::to_string(rows_ * columns_) + ".");
      }
    } else if (!hasSize || nyGetM(array) != rows_) {
      throw GenericException("Parameter must be an " + std::to_string(rows_) + "x" + std::to_string(columns_) +
                             " double matrix.");
    }
    return std::vector<double>(values.begin(), values.end());
  }

  NyPtr toHostArray(const XOValue& value) const override {
    if (std::holds_alternative<std::monostate>(value)) return nyCreateDoubleMatrix(rows_, columns_);
    const auto* values = std::get_if<std::vector<double>>(&value);
    if (!values || values->size() != rows_ * columns_) throw GenericException("The value is of another data type.");
    return nyCreateDoubleMatrix(rows_, columns_, values->data());
  }

 private:
  size_t rows_;
  size_t columns_;
};

/// The registry's data type of that name, which is added as a real matrix of the given size unless it exists.
inline const XODataType& realMatrixType(std::string name, size_t rows, size_t columns) {
  return XOTypeRepository::addType(
      std::make_unique<XODataType>(std::move(name), std::make_unique<RealMatrixNC>(rows, columns)));
}

}  // namespace common
