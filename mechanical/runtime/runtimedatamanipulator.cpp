/*
 * Offers arithmetic on items as calls that each append steps to the context's program and return
 * the item holding the result. Larger operations, such as the alignment tests and normalise, are
 * built from the smaller ones, so they are repeated in full whenever the program runs again. A
 * step is computed as soon as it is appended, so the order of calls is the order of evaluation.
 * Where a result item is optional, null asks for a new work item, and a given one is checked by
 * resultOf.
 */
#include "mechanical/runtime/runtimedatamanipulator.h"

#include "mechanical/core/error.h"
#include "mechanical/runtime/runtimedatacontext.h"
#include "mechanical/runtime/runtimedatafunctions.h"
#include "mechanical/runtime/runtimedatatests.h"

namespace mech {
namespace {

// Guards the size queries made here before a step's own constructor can check its operands.
int sizeOf(const RuntimeData* x) {
  qvAssert(x != nullptr, "x");
  return x->getValueSize();
}

}  // namespace

// The constants are ordinary work items, so their values are part of the initial work vector and
// are there on each later run and in generated code. Making them needs the context to be in its
// manipulating state already.
RuntimeDataManipulator::RuntimeDataManipulator(RuntimeDataContext& context)
    : fContext(context),
      fOne(newWorkData({1.0})),
      fZero(newWorkData({0.0})),
      fZeroVector(newWorkData({0, 0, 0})),
      fZAxis(newWorkData({0, 0, 1})),
      fIdentity(newWorkData({1, 0, 0, 0, 1, 0, 0, 0, 1})) {}

template <class Step, class... Arguments>
void RuntimeDataManipulator::append(Arguments&&... arguments) {
  fContext.addManipulation(std::make_unique<Step>(std::forward<Arguments>(arguments)...));
}

/// A product cannot be formed in the place of an operand, so that goes through a new item.
template <class Step, class... Arguments>
RuntimeData* RuntimeDataManipulator::appendProduct(Item x, Item y, RuntimeData* z, int count, Arguments... arguments) {
  // When z is an operand, the product goes to a fresh item and is then copied over z by a second
  // step, so the caller still gets its result in z.
  const bool inPlace = z == x || z == y;
  RuntimeData* product = resultOf(count, inPlace ? nullptr : z);
  append<Step>(x, y, product, arguments...);
  return inPlace ? copy(product, z) : product;
}

// Accepts a result item larger than needed, in which case only its first `count` elements are
// written. Parameters are refused, because a later run reads them from the caller's constant
// vector.
RuntimeData* RuntimeDataManipulator::resultOf(int count, RuntimeData* given) {
  if (!given) {
    return newWorkData(count);
  }
  qvAssert(given->getLocation() == RuntimeData::Location::Work, "result is work data", given->getName());
  qvAssert(given->getValueSize() >= count, "result->getValueSize() >= count");
  return given;
}

RuntimeData* RuntimeDataManipulator::newWorkData(int count, const double* values) {
  return fContext.newWorkData(count, values);
}

RuntimeData* RuntimeDataManipulator::newWorkData(std::initializer_list<double> values) {
  return newWorkData(static_cast<int>(values.size()), values.begin());
}

CompoundRuntimeData* RuntimeDataManipulator::createCompound(std::size_t size) { return fContext.createCompound(size); }

// Holds for the steps appended after it, until the next adjustError; the nullptr form ends it.
// Call it before the tests whose failures the block should answer for.
void RuntimeDataManipulator::adjustError(std::string blockName, WBObject* simObject) {
  append<AdjustErrorManipulation>(OffendingBlock{std::move(blockName), simObject});
}

void RuntimeDataManipulator::adjustError(std::nullptr_t) { append<AdjustErrorManipulation>(std::nullopt); }

// The tests are steps too: they check the present values at once and are repeated after tuning.
void RuntimeDataManipulator::requireZero(Item x, const Message& message) { append<ZeroTest>(x, message); }

void RuntimeDataManipulator::requireNonZero(Item x, const Message& message) { append<NonZeroTest>(x, message); }

void RuntimeDataManipulator::requireLessThan(Item x, double threshold, const Message& message) {
  append<LessThanTest>(x, threshold, message);
}

void RuntimeDataManipulator::requireGreaterThan(Item x, double threshold, const Message& message) {
  append<GreaterThanTest>(x, threshold, message);
}

// Gives |1 - x|, so 0.98 becomes 0.02. The length is that of fOne, so only the first element of x
// counts. The difference is a new item, which abs may then overwrite without touching x.
RuntimeData* RuntimeDataManipulator::distanceFromOne(Item x) {
  RuntimeData* distance = subtract(fOne, x);
  return abs(distance, distance);
}

void RuntimeDataManipulator::requireNear(Item x, double tolerance, const Message& message) {
  requireLessThan(distanceFromOne(x), tolerance, message);
}

void RuntimeDataManipulator::requireNotNear(Item x, double tolerance, const Message& message) {
  requireGreaterThan(distanceFromOne(x), tolerance, message);
}

// Gives 1 - sqrt(|a . b|) for unit vectors: 0 when they are parallel, 1 when perpendicular, and
// 0.1 for a dot product of 0.81. The absolute value makes opposite directions count as aligned and
// keeps the root real. Vectors of other lengths would distort the measure, so normalise them
// first.
RuntimeData* RuntimeDataManipulator::misalignment(Item a, Item b) {
  RuntimeData* cosine = dot(a, b);
  abs(cosine, cosine);
  return distanceFromOne(sqrt(cosine, cosine));
}

void RuntimeDataManipulator::requireAligned(Item a, Item b, double tolerance, const Message& message) {
  requireLessThan(misalignment(a, b), tolerance, message);
}

void RuntimeDataManipulator::requireNotAligned(Item a, Item b, double tolerance, const Message& message) {
  requireGreaterThan(misalignment(a, b), tolerance, message);
}

// Measures the root of the summed squares of I - X. Entries off by 0.3 and 0.4, with the rest
// exact, give 0.5, so the tolerance bounds the whole matrix and not each entry.
void RuntimeDataManipulator::requireNearIdentity(Item X, double tolerance, const Message& message) {
  const RuntimeData* difference = subtract(fIdentity, X);
  RuntimeData* norm = dot(difference, difference);
  sqrt(norm, norm);
  requireLessThan(abs(norm, norm), tolerance, message);
}

RuntimeData* RuntimeDataManipulator::copy(Item source, RuntimeData* destination) {
  // Copying an item onto itself adds no step. A null source falls through to concatenate, where
  // sizeOf asserts.
  return source == destination && source ? destination : concatenate({source}, destination);
}

RuntimeData* RuntimeDataManipulator::concatenate(const std::vector<Item>& sources, RuntimeData* destination) {
  int count = 0;
  for (Item source : sources) {
    count += sizeOf(source);
  }
  destination = resultOf(count, destination);
  append<ConcatenateManipulation>(sources, destination);
  return destination;
}

RuntimeData* RuntimeDataManipulator::abs(Item x, RuntimeData* y) {
  // Passing x as y overwrites it in place, which the element-by-element steps allow.
  y = resultOf(sizeOf(x), y);
  append<AbsFunction>(x, y);
  return y;
}

RuntimeData* RuntimeDataManipulator::sqrt(Item x, RuntimeData* y) {
  y = resultOf(sizeOf(x), y);
  append<SqrtFunction>(x, y);
  return y;
}

RuntimeData* RuntimeDataManipulator::inverse(Item x, RuntimeData* y) {
  y = resultOf(sizeOf(x), y);
  append<InvFunction>(x, y);
  return y;
}

RuntimeData* RuntimeDataManipulator::add(Item x, Item y, RuntimeData* z) {
  z = resultOf(sizeOf(x), z);
  append<VectorFunction>(x, y, z, VectorFunction::Form{.b = 1, .c = 1});
  return z;
}

RuntimeData* RuntimeDataManipulator::subtract(Item x, Item y, RuntimeData* z) {
  // x sets the length of the result; y must have at least as many elements.
  z = resultOf(sizeOf(x), z);
  append<VectorFunction>(x, y, z, VectorFunction::Form{.b = 1, .c = -1});
  return z;
}

RuntimeData* RuntimeDataManipulator::multiplyByScalar(Item x, Item scalar, RuntimeData* z) {
  z = resultOf(sizeOf(x), z);
  append<VectorFunction>(x, scalar, z, VectorFunction::Form{.a = 1, .strideY = 0});
  return z;
}

RuntimeData* RuntimeDataManipulator::scale(Item x, double factor, RuntimeData* y) {
  y = resultOf(sizeOf(x), y);
  // The step needs a second operand although its factor is 0 here; fZero with strideY 0 serves for
  // an x of any length.
  append<VectorFunction>(x, fZero, y, VectorFunction::Form{.b = factor, .strideY = 0});
  return y;
}

RuntimeData* RuntimeDataManipulator::dot(Item x, Item y, RuntimeData* z) {
  qvAssert(sizeOf(x) == sizeOf(y), "x->getValueSize() == y->getValueSize()");
  // Treats both as n x 1 columns, so the transposed product is 1 x 1. For n = 1 matrixMultiply
  // turns this into a plain multiplication.
  return matrixMultiply(x, y, z, sizeOf(x), 1, sizeOf(y), 1, kProductAtB);
}

RuntimeData* RuntimeDataManipulator::cross(Item x, Item y, RuntimeData* z) {
  return appendProduct<Cross3Function>(x, y, z, 3);
}

RuntimeData* RuntimeDataManipulator::det3by3(Item x, RuntimeData* y) {
  y = resultOf(1, y);
  append<Det3By3Function>(x, y);
  return y;
}

RuntimeData* RuntimeDataManipulator::toRotationMatrix(int rotation, Item x, RuntimeData* y) {
  y = resultOf(9, y);
  append<ConvertToRotationMatrixFunction>(x, y, rotation);
  return y;
}

RuntimeData* RuntimeDataManipulator::matrixMultiply(Item x, Item y, RuntimeData* z, int rowsX, int colsX, int rowsY,
                                                    int colsY, int code) {
  // A 1 x 1 operand scales the other one instead of being multiplied as a matrix, so the result
  // has the other's size whatever the code.
  if (rowsX == 1 && colsX == 1) {
    return multiplyByScalar(y, x, z);
  }
  if (rowsY == 1 && colsY == 1) {
    return multiplyByScalar(x, y, z);
  }
  // Columns of x count as rows of the result under kProductAtB, and rows of y as columns under
  // kProductABt. A 3 x 3 and a 3 x 2 matrix under kProductAtB give 3 * 2 = 6 elements.
  const int count = (code == kProductAtB ? colsX : rowsX) * (code == kProductABt ? rowsY : colsY);
  return appendProduct<MatrixMultiplyFunction>(x, y, z, count,
                                               MatrixMultiplyFunction::Form{rowsX, colsX, rowsY, colsY, code});
}

RuntimeData* RuntimeDataManipulator::transform(Item matrix, Item y, int code, RuntimeData* z) {
  // y is read as columns of three: nine elements make a 3 x 3 matrix, three a single vector. Its
  // size should be a multiple of 3, since the division drops a remainder.
  return matrixMultiply(matrix, y, z, 3, 3, 3, sizeOf(y) / 3, code);
}

RuntimeData* RuntimeDataManipulator::normalise(Item x, RuntimeData* y, const Message& message) {
  RuntimeData* norm = dot(x, x);
  // The test must precede inverse, so that a zero vector raises the message instead of yielding
  // infinity. For {3, 0, 4} the norm is 5, its inverse 0.2 and the result {0.6, 0, 0.8}. The norm
  // is complete before y is written, so y may be x.
  requireNonZero(sqrt(norm, norm), message);
  return multiplyByScalar(x, inverse(norm, norm), y);
}

void RuntimeDataManipulator::bindOutput(Item item, double** target) { fContext.bindOutput(item, target); }

qvArrayRead* RuntimeDataManipulator::handleOf(Item item) {
  // One record shared by all absent items, so nothing may be written through the pointer returned
  // for a null item.
  static qvArrayRead absent = {.iszero = true, .type = RuntimeData::VECTOR3, .n = 0, .real = nullptr};
  return item ? item->getHandle(fContext) : &absent;
}

AxisRead* RuntimeDataManipulator::handleList(const std::vector<Item>& items) {
  auto* list = fContext.allocate<AxisRead>();
  // Null for an empty list, since allocate gives null for a count of zero; the loop then never
  // touches it.
  list->subaxis = fContext.allocate<qvArrayRead*>(items.size());
  for (Item item : items) {
    // The record starts zero-filled, so n serves as the next index and ends as the count. Null
    // items keep their position through the shared absent record.
    list->subaxis[list->n++] = handleOf(item);
  }
  return list;
}

}  // namespace mech
