/*
 * Keeps the owning table and the class bins in step: put() enters an object in both, and take()
 * removes it from both and hands ownership back. The remembered bin position spares take() a
 * search.
 */
#include "mechanical/compiler/machineobjects.h"

#include <string>

#include <numerion/hq.h>

#include "mechanical/compiler/graph/netlist.h"

namespace mech {

// The table grows to fit the index, leaving null slots in between: index 5 in a table of 3 makes
// it 6 long, with 3 and 4 empty.
void MachineObjects::put(std::unique_ptr<MechObj> object) {
  const auto index = static_cast<size_t>(object->getIndex());
  if (index >= fTable.size()) {
    fTable.resize(index + 1);
    fPlaces.resize(index + 1);
  }
  Bin& bin = fBins[object->getMechClass()];
  fPlaces[index] = bin.insert(bin.begin(), object.get());
  fTable[index] = std::move(object);
}

std::unique_ptr<MechObj> MachineObjects::take(int index) {
  // The bin entry must go first, because finding the bin needs the object still in the table. The
  // emptied slot stays, so other indices keep their meaning.
  fBins[fTable[index]->getMechClass()].erase(fPlaces[index]);
  return std::move(fTable[index]);
}

void MachineObjects::dump(const Netlist& netlist) const {
  const std::string rule(30, '-');

  hqPrintf("\n%s\nmobj array:\n", std::string(73, '=').c_str());
  for (const auto& object : fTable) {
    if (object) {
      hqPrintf("%d\t%s\t%d\n", object->getIndex(), object->getName().c_str(), netlist.isActive(object->getIndex()));
    }
  }

  hqPrintf("\n%s\nobjBins:\n", rule.c_str());
  for (int k = 0; k < NUM_MECH_CLASSES; ++k) {
    hqPrintf("%i: ", k);
    for (const MechObj* object : fBins[k]) {
      hqPrintf("[%i]  ", object->getIndex());
    }
    hqPrintf("\n");
  }

  hqPrintf("\n%s\nnetLists:\n", rule.c_str());
  for (int i = 0; i < static_cast<int>(fTable.size()); ++i) {
    hqPrintf("%i: ", i);
    for (const NetlistNode& link : netlist.neighbors(i)) {
      hqPrintf("[%i]  ", link.index());
    }
    hqPrintf("\n");
  }
}

}  // namespace mech
