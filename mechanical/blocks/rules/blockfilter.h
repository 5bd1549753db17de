#pragma once

#include <bitset>
#include <initializer_list>

#include "mechanical/blocks/mechobj.h"

namespace mech {

/// A set of block classes.
class BlockFilter {
 public:
  BlockFilter() = default;
  BlockFilter(std::initializer_list<MechClass> classes) { addClasses(classes); }

  void addClasses(std::initializer_list<MechClass> classes) {
    for (const MechClass mechClass : classes) {
      fClasses.set(mechClass);
    }
  }

  /// Every class that is not in this set.
  BlockFilter complement() const {
    BlockFilter others = *this;
    others.fClasses.flip();
    return others;
  }

  bool contains(MechClass mechClass) const { return fClasses.test(mechClass); }
  bool applies(const MechObj& object) const { return contains(object.getMechClass()); }

 private:
  std::bitset<NUM_MECH_CLASSES> fClasses;
};

}  // namespace mech
