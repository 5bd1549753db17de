#pragma once

#include <wirebench/object.h>

#include <initializer_list>

#include "common/math/small_matrix.h"
#include "mechanical/messages/messages.h"
#include "mechanical/runtime/runtimedata.h"

namespace mech {

using common::kProductAB;
using common::kProductABt;
using common::kProductAtB;

/// The face of a RuntimeDataContext while the blocks compile: each operation appends steps to the program.
///
/// A step is also applied at once, so a failing test raises its message from the call that appends it. A function
/// writes into its last item and returns it; left out, that is a new work item of the right size. The result may be an
/// operand, but never a parameter.
class RuntimeDataManipulator {
 public:
  using Item = const RuntimeData*;

  explicit RuntimeDataManipulator(RuntimeDataContext& context);

  /// `count` values, or zeros.
  RuntimeData* newWorkData(int count, const double* values = nullptr);
  RuntimeData* newWorkData(std::initializer_list<double> values);
  CompoundRuntimeData* createCompound(std::size_t size);

  // Constants that all blocks share. They must not be written.
  RuntimeData* one() const { return fOne; }
  RuntimeData* zero() const { return fZero; }
  RuntimeData* zeroVector() const { return fZeroVector; }
  RuntimeData* zAxis() const { return fZAxis; }
  RuntimeData* identity() const { return fIdentity; }

  /// Lays the failures of the following steps, in later runs and in generated code, to a block, or to none. The
  /// program keeps only its name and simulation object, so the block object may go.
  template <class Block>
  void adjustError(const Block* block) {
    block ? adjustError(block->getName(), block->getSimObject()) : adjustError(nullptr);
  }
  void adjustError(std::string blockName, WBObject* simObject);
  void adjustError(std::nullptr_t);

  // Tests of one value. NaN passes requireNonZero and fails the others.
  void requireZero(Item x, const Message& message);
  void requireNonZero(Item x, const Message& message);
  void requireLessThan(Item x, double threshold, const Message& message);
  void requireGreaterThan(Item x, double threshold, const Message& message);
  void requirePositive(Item x, const Message& message) { requireGreaterThan(x, 0, message); }
  void requireNegative(Item x, const Message& message) { requireLessThan(x, 0, message); }
  /// |1 - x| < tolerance
  void requireNear(Item x, double tolerance, const Message& message);
  void requireNotNear(Item x, double tolerance, const Message& message);

  /// |1 - sqrt(|a . b|)| < tolerance, for unit vectors: 0.001 accepts 3.6 degrees, and antiparallel counts.
  void requireAligned(Item a, Item b, double tolerance, const Message& message);
  void requireNotAligned(Item a, Item b, double tolerance, const Message& message);
  /// The Frobenius norm of I - X is below the tolerance.
  void requireNearIdentity(Item X, double tolerance, const Message& message);

  RuntimeData* copy(Item source, RuntimeData* destination = nullptr);
  RuntimeData* concatenate(const std::vector<Item>& sources, RuntimeData* destination = nullptr);

  // Element by element.
  RuntimeData* abs(Item x, RuntimeData* y = nullptr);
  RuntimeData* sqrt(Item x, RuntimeData* y = nullptr);
  RuntimeData* inverse(Item x, RuntimeData* y = nullptr);
  RuntimeData* add(Item x, Item y, RuntimeData* z = nullptr);
  RuntimeData* subtract(Item x, Item y, RuntimeData* z = nullptr);
  RuntimeData* multiplyByScalar(Item x, Item scalar, RuntimeData* z = nullptr);
  RuntimeData* scale(Item x, double factor, RuntimeData* y = nullptr);

  RuntimeData* dot(Item x, Item y, RuntimeData* z = nullptr);
  RuntimeData* cross(Item x, Item y, RuntimeData* z = nullptr);
  RuntimeData* det3by3(Item x, RuntimeData* y = nullptr);
  /// `rotation` is a common::RotationIndex.
  RuntimeData* toRotationMatrix(int rotation, Item x, RuntimeData* y = nullptr);

  /// z = x y, x y' or x' y by a common::ProductCode; the sizes are those stored. A 1x1 operand only scales the other.
  RuntimeData* matrixMultiply(Item x, Item y, RuntimeData* z, int rowsX, int colsX, int rowsY, int colsY, int code);
  /// matrixMultiply of a 3x3 matrix with a 3-vector or another 3x3 matrix.
  RuntimeData* transform(Item matrix, Item y, int code = kProductAB, RuntimeData* z = nullptr);

  /// y = x / |x|. A zero vector raises the message.
  RuntimeData* normalise(Item x, RuntimeData* y, const Message& message);
  RuntimeData* normalise(Item x, const Message& message) { return normalise(x, nullptr, message); }

  /// Gives the item a place in the packed vector, and makes *target point to its values: its own for now, that place
  /// once the program is packed. So the target must not move or die before then.
  void bindOutput(Item item, double** target);
  /// The item's record for the engine. For null, the shared record of an absent value, whose `real` is null.
  qvArrayRead* handleOf(Item item);
  AxisRead* handleList(const std::vector<Item>& items);

 private:
  RuntimeData* resultOf(int count, RuntimeData* given);
  RuntimeData* distanceFromOne(Item x);
  RuntimeData* misalignment(Item a, Item b);

  template <class Step, class... Arguments>
  void append(Arguments&&... arguments);
  template <class Step, class... Arguments>
  RuntimeData* appendProduct(Item x, Item y, RuntimeData* z, int count, Arguments... arguments);

  RuntimeDataContext& fContext;
  RuntimeData* fOne;
  RuntimeData* fZero;
  RuntimeData* fZeroVector;
  RuntimeData* fZAxis;
  RuntimeData* fIdentity;
};

}  // namespace mech
