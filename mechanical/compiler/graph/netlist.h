#pragma once

#include <vector>

#include "mechanical/blocks/kernelinterface.h"

struct QVListItem;

namespace mech {

/// An element of the netlist, or a link to one. In a link, everything but otherPortHandle() describes the far block.
class NetlistNode {
 public:
  /// The node of an element that stands for no block.
  explicit NetlistNode(int index) : fIndex(index) {}
  NetlistNode(WBObject* key, double blockHandle, double portHandle, double otherPortHandle)
      : fKey(key), fBlockHandle(blockHandle), fPortHandle(portHandle), fOtherPortHandle(otherPortHandle) {}

  /// The block's simulation object.
  WBObject* key() const { return fKey; }
  int index() const { return fIndex; }
  double blockHandle() const { return fBlockHandle; }
  /// The port on the far block.
  double portHandle() const { return fPortHandle; }
  /// The port on the block whose list holds this link.
  double otherPortHandle() const { return fOtherPortHandle; }

  void setIndex(int index) { fIndex = index; }
  void setOtherPortHandle(double handle) { fOtherPortHandle = handle; }

 private:
  WBObject* fKey = nullptr;
  double fBlockHandle = kNoHandle;
  double fPortHandle = kNoHandle;
  double fOtherPortHandle = kNoHandle;
  int fIndex = -1;
};

using NetlistLinks = std::vector<NetlistNode>;

/// The connectivity graph of one machine: an element for each block, and each connection as a link from both its ends.
/// Indices never change: a removed element leaves an empty slot, and an inserted one takes the next index.
class Netlist {
 public:
  /// Reads the host's list of a network, from its first item on.
  explicit Netlist(const QVListItem* firstItem);

  /// The number of slots, empty ones included.
  int size() const { return static_cast<int>(fSlots.size()); }
  const NetlistNode& element(int i) const { return fSlots[i].node; }
  const NetlistLinks& neighbors(int i) const { return fSlots[i].links; }
  /// The first link of element `i` that leads to element `j`, which must exist.
  const NetlistNode& neighbor(int i, int j) const;

  /// The number of links as last counted or set; -1 for a removed element.
  int degree(int i) const { return fSlots[i].degree; }
  void setDegree(int i, int degree) { fSlots[i].degree = degree; }
  bool isActive(int k) const;
  void setActive(int k, bool active);

  /// Puts the new element `c`, which must be the next index, on the link between `a` and `b`.
  void insertBetween(int a, int b, int c);
  /// Folds `a` into its neighbour `b`, which takes over a's other links at the port that led to `a`.
  /// Returns false and changes nothing if a closed loop runs through `a` alone or through the two.
  [[nodiscard]] bool collapse(int a, int b);
  /// Deletes element `i` and every link to it.
  void remove(int i);
  /// Makes the neighbours of `i` point at `j`, which gains copies of the links. The list of `i` and all degrees stay.
  void moveLinks(int i, int j);
  /// Hands every link of `i` but its first over to `j`.
  void moveFurtherLinks(int i, int j);

  void dump() const;

 private:
  struct Slot {
    NetlistNode node;
    NetlistLinks links;
    int degree = 0;
    bool active = true;
  };

  void indexLinks();
  NetlistNode& findLink(int i, int j);
  void moveLink(int i, const NetlistNode& link, int j);

  std::vector<Slot> fSlots;
  int fEdgeCount = 0;  ///< at construction
};

}  // namespace mech
