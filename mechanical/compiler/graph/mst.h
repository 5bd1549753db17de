#pragma once

#include <span>
#include <vector>

#include "mechanical/blocks/mechobj.h"
#include "mechanical/compiler/graph/tree.h"

namespace mech {

class CEdge;
class Netlist;

/// A joint or constraint outside the spanning tree, with the blocks at its ends in the order of its links.
struct CutEntry {
  CEdge* element;
  MechObj* body1;
  MechObj* body2;
};

struct SpanningTree {
  Tree tree;
  std::vector<CutEntry> cutList;  ///< in the order of the edge elements
  std::vector<CEdge*> dangling;   ///< the elements that do not join two blocks
};

/// Selects a spanning tree of the graph whose edges are the joints and constraints, and lays it out as execution
/// branches from the root ground, whose only edge must be the world weld. Also shows each gear its train.
SpanningTree buildSpanningTree(const Netlist& netlist, const ObjectTable& objects, std::span<CEdge* const> edgeElements,
                               const MechObj& rootGround);

}  // namespace mech
