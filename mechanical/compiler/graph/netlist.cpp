/*
 * Builds a machine's connectivity graph from the host's connection list and lets later steps edit
 * it in place. The constructor reads each block with its links, then translates the far blocks'
 * simulation objects into slot indices, by which all edits search. A connection is stored at both
 * its ends, so an edit has to change the two together, or a later search from one side fails its
 * assertion.
 */
#include "mechanical/compiler/graph/netlist.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <utility>

#include <numerion/hq.h>
#include <wirebench/network.h>

#include "mechanical/core/error.h"

namespace mech {
namespace {

constexpr int kRemoved = -1;

NetlistNode nodeOf(const QVConnection* connection) {
  return {qvGetBlockSimObject(connection), qvGetBlockHandle(connection), qvGetPortHandle(connection, 1),
          qvGetPortHandle(connection, 0)};
}

template <class Links>
auto linkTo(Links& links, int index) {
  const auto link = std::ranges::find(links, index, &NetlistNode::index);
  qvAssert(link != links.end(), "node != NULL");
  return link;
}

}  // namespace

Netlist::Netlist(const QVListItem* firstItem) {
  for (const QVListItem* item = firstItem; item; item = qvGetListItemNextItem(item)) {
    const QVConnection* connection = qvGetListItemConnection(item);
    Slot slot{nodeOf(connection)};
    slot.node.setIndex(size());
    while ((connection = qvGetConnectionNextConnection(connection))) {
      // A far end without a simulation object is no block of this domain.
      if (qvGetBlockSimObject(connection)) {
        slot.links.push_back(nodeOf(connection));
      }
    }
    slot.degree = static_cast<int>(slot.links.size());
    fEdgeCount += slot.degree;
    fSlots.push_back(std::move(slot));
  }
  // Each connection was counted from both its ends: three blocks in a row have degrees 1, 2 and 1,
  // so 4 links make 2 edges.
  fEdgeCount /= 2;
  indexLinks();
}

// Needs all slots in place first, because a link may lead to a block that comes later in the
// host's list.
void Netlist::indexLinks() {
  std::unordered_map<const WBObject*, int> indexOf;
  for (const Slot& slot : fSlots) {
    indexOf.emplace(slot.node.key(), slot.node.index());
  }
  for (Slot& slot : fSlots) {
    for (NetlistNode& link : slot.links) {
      const auto far = indexOf.find(link.key());
      qvAssert(far != indexOf.end(), "idx != -1", "failed to find a node in elements that is expected");
      link.setIndex(far->second);
    }
  }
}

const NetlistNode& Netlist::neighbor(int i, int j) const { return *linkTo(fSlots[i].links, j); }

bool Netlist::isActive(int k) const {
  qvAssert(k < size(), "k < nelements");
  return fSlots[k].active;
}

void Netlist::setActive(int k, bool active) {
  qvAssert(k < size(), "k < nelements");
  fSlots[k].active = active;
}

// Copies both links into the new slot before their indices change, since afterwards neither end
// finds the other. With a = 2, b = 5 and c = 7, list 2 names 7 instead of 5, list 5 names 7
// instead of 2, and slot 7 links to 2 and 5.
void Netlist::insertBetween(int a, int b, int c) {
  qvAssert(a != b, "a != b");
  qvAssert(c >= size(), "c >= nelements");
  Slot inserted{NetlistNode(c), {neighbor(b, a), neighbor(a, b)}, 2};
  findLink(a, b).setIndex(c);
  findLink(b, a).setIndex(c);
  fSlots.push_back(std::move(inserted));
}

bool Netlist::collapse(int a, int b) {
  const NetlistLinks& links = fSlots[a].links;
  const auto linksToB = std::ranges::count(links, b, &NetlistNode::index);
  if (a == b || linksToB > 1 || std::ranges::count(links, a, &NetlistNode::index) > 0) {
    return false;
  }
  qvAssert(linksToB > 0, "seenParent>0", "'Parent' block not found in neighbor list");

  // Link every other neighbour of a directly to b, each side at the port that it had toward a.
  const NetlistNode toB = neighbor(a, b);
  for (const NetlistNode& link : links) {
    if (link.index() != b) {
      fSlots[b].links.emplace_back(link).setOtherPortHandle(toB.portHandle());
      fSlots[link.index()].links.emplace_back(toB).setOtherPortHandle(link.portHandle());
    }
  }
  // Also recounts the degrees of b and of the other neighbours. If a led to b, 4 and 6, then b
  // loses one link and gains two.
  remove(a);
  return true;
}

void Netlist::remove(int i) {
  // The list is moved out first, which also disposes of links from the element to itself. Two
  // parallel links to one neighbour erase one back link each.
  for (const NetlistNode& link : std::exchange(fSlots[i].links, {})) {
    if (link.index() != i) {
      Slot& far = fSlots[link.index()];
      far.links.erase(linkTo(far.links, i));
      far.degree = static_cast<int>(far.links.size());
    }
  }
  fSlots[i].degree = kRemoved;
}

void Netlist::moveLinks(int i, int j) {
  for (const NetlistNode& link : fSlots[i].links) {
    moveLink(i, link, j);
  }
}

// The list of `i` must hold at least one link. The degree of `j` is not updated here.
void Netlist::moveFurtherLinks(int i, int j) {
  NetlistLinks& links = fSlots[i].links;
  for (const NetlistNode& link : std::span(links).subspan(1)) {
    moveLink(i, link, j);
  }
  links.erase(links.begin() + 1, links.end());
  fSlots[i].degree = 1;
}

NetlistNode& Netlist::findLink(int i, int j) { return *linkTo(fSlots[i].links, j); }

// Redirects the first link back to `i`, so with parallel links each call finds the next one. `j`
// must differ from `i`, because the callers walk the list of `i` while this appends to that of
// `j`.
void Netlist::moveLink(int i, const NetlistNode& link, int j) {
  findLink(link.index(), i).setIndex(j);
  fSlots[j].links.push_back(link);
}

void Netlist::dump() const {
  hqPrintf("\nNetlist data:\n");
  for (int i = 0; i < size(); ++i) {
    if (degree(i) == kRemoved) {
      continue;
    }
    hqPrintf("degree[%3d] = %3d, %3d -> {", i, degree(i), i);
    for (const NetlistNode& link : neighbors(i)) {
      hqPrintf("%3d ", link.index());
    }
    hqPrintf("}\n");
  }
  hqPrintf("\nnumber of edges = %d\n", fEdgeCount);
}

}  // namespace mech
