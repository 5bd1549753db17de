#include "dynacore/dynacore_common/solver/linearization/sparsity.h"

namespace dynacore {
namespace {

/// Writes a pattern column by column. At every moment the starts end with the number of entries so far.
class PatternWriter {
 public:
  PatternWriter(int32_t* rowIndices, int32_t* columnStarts) : rowIndices_(rowIndices), end_(columnStarts) {
    *rowIndices_ = 0;
    *end_ = 0;
  }

  /// Adds columns that hold the rows from 0 up to `height`.
  void addColumns(int columns, int height) {
    for (int column = 0; column < columns; ++column) {
      end_[1] = end_[0];
      ++end_;
      for (int row = 0; row < height; ++row) addEntry(row);
    }
  }

  /// Adds a row to the latest column.
  void addEntry(int row) { rowIndices_[(*end_)++] = row; }

 private:
  int32_t* rowIndices_;
  int32_t* end_;
};

}  // namespace

void kinematicIrJc(const Mechanism& mechanism, int32_t* rowIndices, int32_t* columnStarts) {
  if (rowIndices == nullptr || columnStarts == nullptr) return;
  const MachineData& sizes = *mechanism.data;
  const int derivativesAndSensors = sizes.numBlock1States + sizes.numBlock1Outputs;
  PatternWriter pattern(rowIndices, columnStarts);
  for (int state = 0; state < sizes.numBlock1States; ++state) {
    pattern.addColumns(1, derivativesAndSensors);
    pattern.addEntry(derivativesAndSensors + state);
  }
  pattern.addColumns(sizes.numBlock1Inputs, derivativesAndSensors);
  pattern.addColumns(sizes.numBlock2Inputs, sizes.numBlock1States);
}

void dynamicIrJc(const Mechanism& mechanism, int32_t* rowIndices, int32_t* columnStarts) {
  if (rowIndices == nullptr || columnStarts == nullptr) return;
  const MachineData& sizes = *mechanism.data;
  PatternWriter pattern(rowIndices, columnStarts);
  if (sizes.numBlock2Outputs == 0) return;
  pattern.addColumns(sizes.numBlock2Inputs + sizes.numBlock1States, sizes.numBlock2Outputs);
  if (sizes.numBlock2Inputs > 0) pattern.addColumns(1, 0);
}

void eventIrJc(const Mechanism& /*mechanism*/, int32_t* rowIndices, int32_t* columnStarts) {
  if (rowIndices == nullptr || columnStarts == nullptr) return;
  PatternWriter(rowIndices, columnStarts).addColumns(1, 0);
}

}  // namespace dynacore
