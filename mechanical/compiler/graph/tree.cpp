/*
 * Grows the chains of a spanning tree and derives from them a parent for each netlist index. A
 * child is known to its parent branch by plain pointer, while the tree owns it once addBranch()
 * has received it, so both must live in the same tree. finalize() runs once, after the last node
 * has been added.
 */
#include "mechanical/compiler/graph/tree.h"

#include <numeric>

#include <numerion/hq.h>

#include "mechanical/core/error.h"

namespace mech {

std::unique_ptr<ExecBranch> ExecBranch::addChild() {
  auto child = std::make_unique<ExecBranch>(this);
  fChildBranches.push_back(child.get());
  return child;
}

void ExecBranch::dump() const {
  hqPrintf("Branch {\n\tnNodes = %zu\n\tnchildBranches = %zu\n\t", fNodes.size(), fChildBranches.size());
  for (const int node : nodes()) {
    hqPrintf("%d, ", node);
  }
  hqPrintf("\t}\n");
}

ExecBranch& Tree::addBranch(std::unique_ptr<ExecBranch> branch) { return *fBranches.emplace_front(std::move(branch)); }

// If the root chain was added as 0, 3, 5 and its child as 8, 9, the parents are 5 to 3, 3 to 0, 9
// to 8 and 8 to 5. A branch with a parent must hold a node, and so must that parent.
void Tree::finalize(int nodeCount) {
  qvAssert(!fFinalized, "!finalized");
  fParent.resize(nodeCount);
  std::iota(fParent.begin(), fParent.end(), 0);

  // Each node hangs from the next one inward, and the innermost from the outer end of the parent branch.
  for (const auto& branch : fBranches) {
    const auto nodes = branch->nodes();
    for (size_t i = 1; i < nodes.size(); ++i) {
      fParent[nodes[i - 1]] = nodes[i];
    }
    if (const ExecBranch* parentBranch = branch->parentBranch()) {
      fParent[nodes.back()] = parentBranch->nodes().front();
    }
  }
  fFinalized = true;
}

Tree::BranchCounts Tree::countBranchesByDegree() const {
  BranchCounts counts;
  for (const auto& branch : fBranches) {
    ++(branch->childBranches().empty() ? counts.leaves : counts.trunks);
  }
  return counts;
}

void Tree::dump() const {
  hqPrintf("\nParent relations\n\nNode Degree\n");
  int position = 0;
  for (const auto& branch : fBranches) {
    hqPrintf("branch %d -> { ", position++);
    branch->dump();
    hqPrintf("}\n");
  }
  hqPrintf("\n");
}

}  // namespace mech
