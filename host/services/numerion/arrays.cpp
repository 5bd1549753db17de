/*
 * Implements the interpreter's arrays as a list of dimensions plus a variant that holds one kind
 * of contents. The creators pass through makeArray, and the readers look for their kind with
 * contentsOf, so a null array or one of another kind gives null or an empty result rather than an
 * error. The setters and nyGetScalar throw through nyErrMsgTxt instead. Matrices are stored column
 * by column. Cells and struct fields own their arrays, so duplicating recurses through them.
 */
#include <numerion/ny.h>
#include <numerion/xo_types.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>
#include <variant>

namespace {

using Doubles = std::vector<double>;
using Sparse = std::vector<NySparseEntry>;
using Cells = std::vector<NyPtr>;

struct Logical {
  bool value = false;
};

/// Field f of element i is `values[i * names.size() + f]`.
struct Structs {
  // With the names {"a", "b"}, field "b" of element 1 is values[1 * 2 + 1], the fourth value.
  std::vector<std::string> names;
  Cells values;
};

using Contents = std::variant<Doubles, Sparse, Logical, std::string, Cells, Structs, XOVector>;

}  // namespace

struct nyArray {
  // At least two entries, which nyGetM and nyGetN rely on; the creators pass two or fill up to
  // two.
  std::vector<size_t> dimensions;
  Contents contents;
};

namespace {

// Allocates with plain new, which the default_delete in nyDestroyArray matches.
NyPtr makeArray(std::vector<size_t> dimensions, Contents contents) {
  return NyPtr(std::make_unique<nyArray>(nyArray{std::move(dimensions), std::move(contents)}).release());
}

/// The array's contents if they are of that kind, else null.
template <class Kind, class Array>
auto* contentsOf(Array* array) {
  // The template keeps the array's constness: a const array gives a pointer to const contents.
  return array ? std::get_if<Kind>(&array->contents) : nullptr;
}

size_t product(std::span<const size_t> factors) {
  // Starts from 1, so no factors give 1, and one zero dimension makes the whole product 0.
  return std::accumulate(factors.begin(), factors.end(), size_t{1}, std::multiplies());
}

template <class Kind>
Kind copyOf(const Kind& contents) {
  return contents;
}

// Each cell is duplicated with all that it contains, so that the copy shares no nested array with
// the source. An unset cell stays null, since nyDuplicateArray returns null for null.
Cells copyOf(const Cells& cells) {
  Cells copy;
  copy.reserve(cells.size());
  for (const NyPtr& cell : cells) copy.push_back(nyDuplicateArray(cell.get()));
  return copy;
}

Structs copyOf(const Structs& structs) { return {structs.names, copyOf(structs.values)}; }

/// Where a field of an element is kept; null when there is no such place.
template <class Array>
auto* fieldSlot(Array* array, size_t index, std::string_view name) {
  auto* structs = contentsOf<Structs>(array);
  decltype(structs->values.data()) slot = nullptr;
  if (structs && index < nyGetNumberOfElements(array)) {
    const size_t field = std::ranges::find(structs->names, name) - structs->names.begin();
    // A name that is not found gives the position names.size(), which would point at the next
    // element's first field, or past the end for the last element.
    if (field < structs->names.size()) slot = &structs->values[index * structs->names.size() + field];
  }
  return slot;
}

}  // namespace

void nyDestroyArray(nyArray* array) { std::default_delete<nyArray>()(array); }

// Does not return, so callers may use a pointer after it that they have just checked for null.
void nyErrMsgTxt(std::string_view message) { throw NumerionError(std::string(message)); }

// Returns the mode that was set before, so that a caller can put it back; the first call returns
// 0.
int nySetErrorMode(int mode) {
  static int current = 0;
  return std::exchange(current, mode);
}

NyPtr nyCreateDoubleMatrix(size_t rows, size_t columns) { return nyCreateDoubleArray({rows, columns}); }

// Reads rows * columns numbers from `values`, column by column.
NyPtr nyCreateDoubleMatrix(size_t rows, size_t columns, const double* values) {
  return makeArray({rows, columns}, Doubles(values, values + rows * columns));
}

NyPtr nyCreateDoubleArray(std::vector<size_t> dimensions) {
  // A missing dimension counts as 1: {3} becomes 3x1, and an empty list becomes 1x1 with a single
  // zero.
  if (dimensions.size() < 2) dimensions.resize(2, 1);
  Doubles zeros(product(dimensions));
  return makeArray(std::move(dimensions), std::move(zeros));
}

NyPtr nyCreateDoubleScalar(double value) { return nyCreateDoubleMatrix(1, 1, &value); }

NyPtr nyCreateLogicalScalar(bool value) { return makeArray({1, 1}, Logical{value}); }

NyPtr nyCreateString(std::string_view text) {
  // An empty text is 0x0, while "abc" is 1x3.
  const size_t rows = text.empty() ? 0 : 1;
  return makeArray({rows, text.size()}, std::string(text));
}

NyPtr nyCreateCellMatrix(size_t rows, size_t columns) { return makeArray({rows, columns}, Cells(rows * columns)); }

NyPtr nyCreateStructMatrix(size_t rows, size_t columns, std::vector<std::string> fieldNames) {
  // Counted before the names are moved away in the next statement.
  Cells values(rows * columns * fieldNames.size());
  return makeArray({rows, columns}, Structs{std::move(fieldNames), std::move(values)});
}

NyPtr nyCreateSparse(size_t rows, size_t columns, std::vector<NySparseEntry> entries) {
  for (const NySparseEntry& entry : entries) {
    // nyFull writes each entry without a check of its own, so an entry outside the matrix has to
    // be refused here.
    if (entry.row >= rows || entry.column >= columns) nyErrMsgTxt("An entry lies outside the sparse matrix.");
  }
  return makeArray({rows, columns}, std::move(entries));
}

NyPtr nyCreateObject(XORef object) {
  // No object at all is represented by an empty 0x0 matrix of doubles.
  return object ? nyCreateObjectVector({std::move(object)}) : nyCreateDoubleMatrix(0, 0);
}

NyPtr nyCreateObjectVector(XOVector objects) {
  const size_t rows = objects.size();
  return makeArray({rows, 1}, std::move(objects));
}

NyPtr nyDuplicateArray(const nyArray* array) {
  if (!array) return nullptr;
  return makeArray(array->dimensions,
                   std::visit([](const auto& kind) { return Contents(copyOf(kind)); }, array->contents));
}

NyPtr nyFull(const nyArray* array) {
  const Sparse* entries = contentsOf<Sparse>(array);
  if (!entries) return nyDuplicateArray(array);
  NyPtr full = nyCreateDoubleArray(array->dimensions);
  // In a matrix of 3 rows, the entry at row 1, column 2 goes to index 1 + 2 * 3 = 7. Places
  // without an entry keep the zero they were created with, and of two entries for one place the
  // later one stays.
  for (const auto& [row, column, value] : *entries) nyGetPr(full.get())[row + column * nyGetM(array)] = value;
  return full;
}

// True for a sparse matrix too, although nyGetPr and nyGetDoubles find no numbers in one; convert
// it with nyFull before reading them.
bool nyIsDouble(const nyArray* array) { return contentsOf<Doubles>(array) || nyIsSparse(array); }
bool nyIsSparse(const nyArray* array) { return contentsOf<Sparse>(array) != nullptr; }
bool nyIsLogical(const nyArray* array) { return contentsOf<Logical>(array) != nullptr; }
bool nyIsChar(const nyArray* array) { return contentsOf<std::string>(array) != nullptr; }
bool nyIsCell(const nyArray* array) { return contentsOf<Cells>(array) != nullptr; }
bool nyIsObject(const nyArray* array) { return contentsOf<XOVector>(array) != nullptr; }
bool nyIsStruct(const nyArray* array) { return contentsOf<Structs>(array) != nullptr; }

std::span<const size_t> nyGetDimensions(const nyArray* array) {
  // Lets a null array count as 0x0; static, because the returned span points to it after the call.
  static constexpr size_t kEmpty[] = {0, 0};
  return array ? std::span<const size_t>(array->dimensions) : kEmpty;
}

size_t nyGetM(const nyArray* array) { return nyGetDimensions(array)[0]; }
// Dimensions past the second are folded into the columns: a 2x3x4 array has M = 2 and N = 12.
size_t nyGetN(const nyArray* array) { return product(nyGetDimensions(array).subspan(1)); }
size_t nyGetNumberOfElements(const nyArray* array) { return product(nyGetDimensions(array)); }

double* nyGetPr(nyArray* array) {
  Doubles* doubles = contentsOf<Doubles>(array);
  return doubles ? doubles->data() : nullptr;
}

const double* nyGetPr(const nyArray* array) { return nyGetDoubles(array).data(); }

std::span<const double> nyGetDoubles(const nyArray* array) {
  const Doubles* doubles = contentsOf<Doubles>(array);
  return doubles ? *doubles : std::span<const double>();
}

double nyGetScalar(const nyArray* array) {
  if (!nyIsEmpty(array)) {
    if (const auto* doubles = contentsOf<Doubles>(array)) return doubles->front();
    if (const auto* logical = contentsOf<Logical>(array)) return logical->value ? 1 : 0;
    // The cast keeps bytes above 127 positive, whatever the sign of char; "A" gives 65.
    if (const auto* text = contentsOf<std::string>(array)) return static_cast<unsigned char>(text->front());
    // Expanded first, because the first element may have no entry and is then 0.
    if (nyIsSparse(array)) return nyGetScalar(nyFull(array).get());
  }
  nyErrMsgTxt("A number is required.");
}

std::string nyArrayToString(const nyArray* array) {
  const auto* text = contentsOf<std::string>(array);
  return text ? *text : std::string();
}

// The span points into the array itself and must not be used after the array is destroyed.
std::span<const XORef> nyGetObjects(const nyArray* array) {
  const auto* objects = contentsOf<XOVector>(array);
  return objects ? *objects : std::span<const XORef>();
}

// Null stands for an array of another kind, an index past the end and a cell that was not set.
const nyArray* nyGetCell(const nyArray* array, size_t index) {
  const Cells* cells = contentsOf<Cells>(array);
  return cells && index < cells->size() ? (*cells)[index].get() : nullptr;
}

void nySetCell(nyArray* array, size_t index, NyPtr value) {
  Cells* cells = contentsOf<Cells>(array);
  if (!cells || index >= cells->size()) nyErrMsgTxt("The array has no such cell.");
  (*cells)[index] = std::move(value);
}

std::span<const std::string> nyGetFieldNames(const nyArray* array) {
  const Structs* structs = contentsOf<Structs>(array);
  return structs ? structs->names : std::span<const std::string>();
}

const nyArray* nyGetField(const nyArray* array, size_t index, std::string_view name) {
  const NyPtr* slot = fieldSlot(array, index, name);
  return slot ? slot->get() : nullptr;
}

// Replaces the value of an existing field; a name that the struct was not created with is an error
// and does not add a field.
void nySetField(nyArray* array, size_t index, std::string_view name, NyPtr value) {
  NyPtr* slot = fieldSlot(array, index, name);
  if (!slot) nyErrMsgTxt("The array has no field '" + std::string(name) + "'.");
  *slot = std::move(value);
}
