#pragma once

#include <deque>
#include <memory>
#include <ranges>
#include <vector>

struct Branch;

namespace mech {

/// One chain of the spanning tree: bodies and joints in alternation, named by their netlist indices.
class ExecBranch {
 public:
  explicit ExecBranch(ExecBranch* parentBranch = nullptr) : fParentBranch(parentBranch) {}

  /// Extends the chain outward.
  void addNode(int index) { fNodes.push_back(index); }
  /// Starts a branch at this one's outermost body. The caller hands it to the tree.
  std::unique_ptr<ExecBranch> addChild();

  /// The outermost body first, then the joint that carries it, and so on inward.
  auto nodes() const { return std::views::reverse(fNodes); }
  const std::vector<ExecBranch*>& childBranches() const { return fChildBranches; }
  /// Null for the root branch.
  const ExecBranch* parentBranch() const { return fParentBranch; }

  void dump() const;

  /// This branch's record in the Mechanism, once that is built.
  Branch* engineBranch = nullptr;

 private:
  std::vector<int> fNodes;  ///< innermost first
  std::vector<ExecBranch*> fChildBranches;
  ExecBranch* fParentBranch;
};

/// The spanning tree of a machine, as execution branches and as a parent relation over netlist indices.
class Tree {
 public:
  struct BranchCounts {
    int leaves = 0;  ///< branches without children
    int trunks = 0;
  };

  ExecBranch& addBranch(std::unique_ptr<ExecBranch> branch);
  /// Builds the parent relation for the netlist indices below `nodeCount`. No branch may be added afterwards.
  void finalize(int nodeCount);

  /// The next element toward the root: a body's joint, or a joint's inboard body. The world weld, and every element
  /// outside the tree, is its own parent.
  int parent(int index) const { return fParent[index]; }
  /// Newest first, so children stand before their parents and the root branch is last.
  const std::deque<std::unique_ptr<ExecBranch>>& branches() const { return fBranches; }
  BranchCounts countBranchesByDegree() const;

  void dump() const;

 private:
  std::vector<int> fParent;
  std::deque<std::unique_ptr<ExecBranch>> fBranches;
  bool fFinalized = false;
};

}  // namespace mech
