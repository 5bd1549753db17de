#pragma once

#include <memory>
#include <vector>

#include <wirebench/network.h>

namespace host {

class Block;
class Model;

/// A connected set of blocks, in the form that the domain reads. The records point to one another.
struct Network {
  std::vector<Block*> blocks;  ///< in the order of their creation
  std::vector<QVListItem> items;
  std::vector<QVConnection> chains;
  QVMachineData data;
};

/// Every block is in one network, be it alone. The networks stand in the order of their first blocks.
std::vector<std::unique_ptr<Network>> findNetworks(Model& model);

}  // namespace host
