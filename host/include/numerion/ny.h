#pragma once

// Host arrays: the values that the host and its plug-ins exchange. Storage is column-major and indices start at 0.
// The queries accept null and treat it as an empty array of no class.

#include <cstddef>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct nyArray;

/// Accepts null.
void nyDestroyArray(nyArray* array);

struct NyDeleter {
  void operator()(nyArray* array) const { nyDestroyArray(array); }
};

/// An owned array. Every function that makes an array returns one.
using NyPtr = std::unique_ptr<nyArray, NyDeleter>;

/// The borrowed inputs of a call.
using NyArgs = std::span<const nyArray* const>;

/// An error raised in, or to, the host's interpreter.
class __attribute__((visibility("default"))) NumerionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Throws NumerionError.
[[noreturn]] void nyErrMsgTxt(std::string_view message);

// Making arrays.

/// A matrix of zeros.
NyPtr nyCreateDoubleMatrix(size_t rows, size_t columns);
/// A matrix holding a copy of the rows * columns `values`.
NyPtr nyCreateDoubleMatrix(size_t rows, size_t columns, const double* values);
/// An array of zeros with two or more dimensions.
NyPtr nyCreateDoubleArray(std::vector<size_t> dimensions);
NyPtr nyCreateDoubleScalar(double value);
NyPtr nyCreateLogicalScalar(bool value);
/// A 1-by-n char array; 0-by-0 for the empty text.
NyPtr nyCreateString(std::string_view text);
/// Cells and fields start unset and then read as null.
NyPtr nyCreateCellMatrix(size_t rows, size_t columns);
NyPtr nyCreateStructMatrix(size_t rows, size_t columns, std::vector<std::string> fieldNames);

struct NySparseEntry {
  size_t row = 0;
  size_t column = 0;
  double value = 0;
};
NyPtr nyCreateSparse(size_t rows, size_t columns, std::vector<NySparseEntry> entries);

/// A deep copy; null for null.
NyPtr nyDuplicateArray(const nyArray* array);
/// A deep copy in which a sparse matrix has become a full one.
NyPtr nyFull(const nyArray* array);

// Class and shape.

/// True for full and sparse double arrays.
bool nyIsDouble(const nyArray* array);
/// Double is the only numeric class.
inline bool nyIsNumeric(const nyArray* array) { return nyIsDouble(array); }
bool nyIsSparse(const nyArray* array);
/// True when nyGetPr gives every element of a double array.
inline bool nyIsFullDouble(const nyArray* array) { return nyIsDouble(array) && !nyIsSparse(array); }
bool nyIsLogical(const nyArray* array);
bool nyIsChar(const nyArray* array);
bool nyIsCell(const nyArray* array);
bool nyIsStruct(const nyArray* array);

/// At least two.
std::span<const size_t> nyGetDimensions(const nyArray* array);
size_t nyGetM(const nyArray* array);
/// The product of all dimensions after the first.
size_t nyGetN(const nyArray* array);
size_t nyGetNumberOfElements(const nyArray* array);
inline bool nyIsEmpty(const nyArray* array) { return nyGetNumberOfElements(array) == 0; }

// Contents.

/// The elements of a full double array; null for any other array.
double* nyGetPr(nyArray* array);
const double* nyGetPr(const nyArray* array);
/// The elements of a full double array; none for any other array.
std::span<const double> nyGetDoubles(const nyArray* array);
/// The first element of a double, logical or char array. Raises an error when there is none.
double nyGetScalar(const nyArray* array);
/// The text of a char array; empty for any other array.
std::string nyArrayToString(const nyArray* array);

/// Cells and fields stay their container's. Reading one that does not exist gives null; writing it raises an error.
const nyArray* nyGetCell(const nyArray* array, size_t index);
void nySetCell(nyArray* array, size_t index, NyPtr value);
std::span<const std::string> nyGetFieldNames(const nyArray* array);
const nyArray* nyGetField(const nyArray* array, size_t index, std::string_view name);
void nySetField(nyArray* array, size_t index, std::string_view name, NyPtr value);

// Settings of the array library.

/// Returns the previous mode. This host reports errors by exception in every mode.
int nySetErrorMode(int mode);
/// Lets an array outlive the call that made it, as every array does in this host.
inline void nySetArrayScope(nyArray* /*array*/, int /*scope*/) {}
