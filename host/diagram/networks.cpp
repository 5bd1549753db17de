#include "host/diagram/networks.h"

#include <unordered_map>

#include "host/diagram/model.h"

namespace host {
namespace {

/// A connection as one of its blocks sees it.
struct Link {
  const Port* near;
  const Port* far;
};

struct Node {
  std::vector<Link> links;
  Network* network = nullptr;
};

using Nodes = std::unordered_map<const Block*, Node>;

/// A ground's coordinate system takes the port of its first link, so the links to environment blocks come last.
Nodes linkBlocks(const Model& model) {
  Nodes nodes(model.blocks().size());
  for (const bool environments : {false, true}) {
    for (const Connection& connection : model.connections()) {
      if (const auto [a, b] = connection.ends; (a->type() == kEnvironmentPort) == environments) {
        nodes[&a->block()].links.push_back({a, b});
        nodes[&b->block()].links.push_back({b, a});
      }
    }
  }
  return nodes;
}

void claimConnected(const Block& start, Network& network, Nodes& nodes) {
  std::vector<Node*> pending{&nodes[&start]};
  while (!pending.empty()) {
    Node* node = pending.back();
    pending.pop_back();
    if (node->network == nullptr) {
      node->network = &network;
      for (const Link& link : node->links) {
        pending.push_back(&nodes[&link.far->block()]);
      }
    }
  }
}

void buildRecords(Network& network, Nodes& nodes) {
  // Room for all is made first, so that nothing moves once it is pointed to.
  std::size_t count = 0;
  for (const Block* block : network.blocks) {
    count += 1 + nodes[block].links.size();
  }
  network.chains.reserve(count);
  network.items.reserve(network.blocks.size());

  for (Block* block : network.blocks) {
    QVConnection* last = &network.chains.emplace_back(QVConnection{.block = block});
    if (!network.items.empty()) {
      network.items.back().next = network.items.data() + network.items.size();
    }
    network.items.push_back({.head = last});

    for (const auto& [near, far] : nodes[block].links) {
      network.chains.push_back({&far->block(), {near->handle(), far->handle()}, near->tag()});
      last->next = &network.chains.back();
      last = &network.chains.back();
    }
  }
  network.data.firstItem = network.items.data();
}

}  // namespace

std::vector<std::unique_ptr<Network>> findNetworks(Model& model) {
  Nodes nodes = linkBlocks(model);
  std::vector<std::unique_ptr<Network>> networks;
  for (const auto& block : model.blocks()) {
    if (nodes[block.get()].network == nullptr) {
      networks.push_back(std::make_unique<Network>());
      claimConnected(*block, *networks.back(), nodes);
    }
    nodes[block.get()].network->blocks.push_back(block.get());
  }

  for (const auto& network : networks) {
    network->data.model = &model;
    buildRecords(*network, nodes);
  }
  return networks;
}

}  // namespace host
