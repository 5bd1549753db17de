#pragma once

#include <array>
#include <list>
#include <memory>
#include <ranges>
#include <vector>

#include "mechanical/blocks/mechobj.h"

namespace mech {

class Netlist;

/// The block objects of a machine in two views: a table by netlist index, which owns them, and a bin for each class.
/// A bin lists its newest object first; the order of the engine's ports and states follows from that.
class MachineObjects {
 public:
  /// Taking an object out of a bin disturbs no walk that stands at another object.
  using Bin = std::list<MechObj*>;

  /// Files an object under its own index and at the front of its bin.
  void put(std::unique_ptr<MechObj> object);
  /// Gives an object the next free index and files it.
  template <class Object>
  Object& addObject(std::unique_ptr<Object> object) {
    Object& added = *object;
    added.setIndex(static_cast<int>(fTable.size()));
    put(std::move(object));
    return added;
  }
  /// Takes an object out of both views.
  std::unique_ptr<MechObj> take(int index);

  /// Null where an element has left the machine.
  MechObj* operator[](int index) const { return fTable[index].get(); }
  const ObjectTable& table() const { return fTable; }

  const Bin& bin(MechClass mechClass) const { return fBins[mechClass]; }
  /// A copy of a bin, as the type that all objects of its class derive from.
  template <class Object>
  std::vector<Object*> binAs(MechClass mechClass) const {
    std::vector<Object*> objects;
    objects.reserve(bin(mechClass).size());
    for (MechObj* object : bin(mechClass)) {
      objects.push_back(static_cast<Object*>(object));
    }
    return objects;
  }
  /// Every object, bin by bin.
  auto all() const { return std::views::join(fBins); }

  /// Prints both views and each object's links.
  void dump(const Netlist& netlist) const;

 private:
  ObjectTable fTable;
  std::array<Bin, NUM_MECH_CLASSES> fBins;
  std::vector<Bin::iterator> fPlaces;  ///< by index: where the object stands in its bin
};

}  // namespace mech
