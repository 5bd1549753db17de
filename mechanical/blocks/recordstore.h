#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "common/records/mechanism.h"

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
  qvArrayRead* constants(std::vector<double> values) {
    const auto count = static_cast<int32_t>(values.size());
    return count == 0 ? nullptr : make(qvArrayRead{.type = 1, .n = count, .real = array(std::move(values))});
  }

 private:
  std::vector<std::shared_ptr<void>> fOwned;
};

}  // namespace mech
