#pragma once

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "common/records/mechanism.h"
#include "mechanical/core/memory.h"

namespace mech {

/// The owner of a block's engine records. They are plain C structures that point at one another, so they are made here,
/// never move, and go away together.
class RecordStore {
 public:
  template <class Record>
  Record* make(Record record = {}) {
    auto owned = std::make_shared<Record>(std::move(record));
    fOwned.push_back(owned);
    return owned.get();
  }

  /// The first of `values`; null when there are none.
  template <class Element>
  Element* array(std::vector<Element> values) {
    return values.empty() ? nullptr : make(std::move(values))->data();
  }

  /// A counted array of values that are not tunable; null when there are none.
  qvArrayRead* constants(const std::vector<double>& values) {
    if (values.empty()) {
      return nullptr;
    }
    const std::shared_ptr<DoubleArray> owned = newDoubleArray(1, static_cast<int>(values.size()), false, 1);
    std::ranges::copy(values, owned->real);
    fOwned.push_back(owned);
    return owned.get();
  }

 private:
  std::vector<std::shared_ptr<void>> fOwned;
};

}  // namespace mech
