#include "mechanical/compiler/graph/mst.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <utility>

#include "mechanical/blocks/bodies/body.h"
#include "mechanical/blocks/constraints/gearconstraint.h"
#include "mechanical/blocks/joints/joint.h"
#include "mechanical/compiler/graph/netlist.h"
#include "mechanical/core/error.h"

namespace mech {
namespace {

constexpr int kNone = -1;

/// Bodies and the root ground as vertices, numbered as they are first met; joints and constraints as edges.
struct MachineGraph {
  struct Incidence {
    int edge;
    int other;  ///< the vertex at the far end
  };
  struct Vertex {
    MechObj* object;
    std::vector<Incidence> incidences;
    bool endsBranch = false;
  };
  struct Edge {
    CEdge* element;
    int source;
    int target;
    bool inTree = false;
  };

  explicit MachineGraph(int netlistSize) : vertexByIndex(netlistSize, kNone) {}

  /// Adds the vertex if the block has none yet.
  int vertexOf(MechObj& block) {
    int& vertex = vertexByIndex[block.getIndex()];
    if (vertex == kNone) {
      vertex = static_cast<int>(vertices.size());
      vertices.push_back({&block});
    }
    return vertex;
  }

  void addEdge(CEdge& element, int source, int target) {
    const int edge = static_cast<int>(edges.size());
    edges.push_back({&element, source, target});
    vertices[source].incidences.push_back({edge, target});
    vertices[target].incidences.push_back({edge, source});
  }

  std::vector<Vertex> vertices;
  std::vector<Edge> edges;
  std::vector<int> vertexByIndex;
};

/// Disjoint sets of vertices, joined by size.
class ComponentSets {
 public:
  explicit ComponentSets(size_t count) : fParent(count), fSize(count, 1) {
    std::iota(fParent.begin(), fParent.end(), 0);
  }

  int findRoot(int vertex) const {
    while (fParent[vertex] != vertex) {
      vertex = fParent[vertex];
    }
    return vertex;
  }

  /// Returns false if the two were in one set already.
  bool unite(int u, int v) {
    int larger = findRoot(u);
    int smaller = findRoot(v);
    if (larger == smaller) {
      return false;
    }
    if (fSize[larger] < fSize[smaller]) {
      std::swap(larger, smaller);
    }
    fParent[smaller] = larger;
    fSize[larger] += fSize[smaller];
    return true;
  }

  bool isConnected() const { return fSize[findRoot(0)] == fSize.size(); }

 private:
  std::vector<int> fParent;
  std::vector<size_t> fSize;
};

/// Returns false for a dangling element, which becomes no edge.
bool addEdgeElement(MachineGraph& graph, CEdge& element, const Netlist& netlist, const ObjectTable& objects) {
  std::array<int, 2> ends{};
  size_t count = 0;
  for (const NetlistNode& link : netlist.neighbors(element.getIndex())) {
    if (link.index() != element.getIndex()) {
      qvAssert(count < ends.size(), "cnt < 2", element.getName());
      ends[count++] = graph.vertexOf(*objects[link.index()]);
    }
  }
  if (count < ends.size()) {
    return false;
  }
  graph.addEdge(element, ends[0], ends[1]);
  return true;
}

const MechObj* otherBodyOfEdge(const CEdge& joint, const MechObj* body) {
  if (body == joint.getBaseBody()) {
    return joint.getFollowerBody();
  }
  qvAssert(body == joint.getFollowerBody(), "body1 == (const MechObj *) edge->getFollowerBody()");
  return joint.getBaseBody();
}

/// The first pair of gear joints that lead from the two wheels to one body.
std::optional<CGearConstraint::Train> findTrain(const MachineGraph& graph, const MachineGraph::Vertex& base,
                                                const MachineGraph::Vertex& follower) {
  for (const auto& atBase : base.incidences) {
    const CJoint* baseJoint = IsValidGearJoint(graph.edges[atBase.edge].element);
    if (!baseJoint) {
      continue;
    }
    const MechObj* carrier = otherBodyOfEdge(*baseJoint, base.object);
    for (const auto& atFollower : follower.incidences) {
      const CJoint* followerJoint = IsValidGearJoint(graph.edges[atFollower.edge].element);
      if (followerJoint && otherBodyOfEdge(*followerJoint, follower.object) == carrier) {
        return CGearConstraint::Train{base.object, follower.object, baseJoint, followerJoint, carrier};
      }
    }
  }
  return std::nullopt;
}

void checkGearConstraint(const MachineGraph& graph, const MachineGraph::Edge& edge) {
  auto* gear = dynamic_cast<CGearConstraint*>(edge.element);
  if (!gear) {
    return;
  }
  const MachineGraph::Vertex* base = &graph.vertices[edge.source];
  const MachineGraph::Vertex* follower = &graph.vertices[edge.target];
  if (base->object != gear->getBaseBody()) {
    std::swap(base, follower);
  }
  const auto train = findTrain(graph, *base, *follower);
  if (!train) {
    throw ErrExcept({gear->getSimObject()}, MC_InvalidGearConfiguration);
  }
  gear->setTrain(*train);
}

/// Edges are taken into the tree by kind, and ordinary joints by their number of states, fewest first.
enum class EdgeKind { kJoint, kCutJoint, kConstraint };
using EdgeOrder = std::pair<EdgeKind, int>;

EdgeOrder edgeOrder(CEdge& element) {
  if (element.getMechClass() == CONSTRAINT) {
    return {EdgeKind::kConstraint, 0};
  }
  auto& joint = static_cast<CJoint&>(element);
  return joint.isCutJoint() ? EdgeOrder{EdgeKind::kCutJoint, 0} : EdgeOrder{EdgeKind::kJoint, joint.computeNumStates()};
}

/// Marks the edges of the tree. Equally preferred edges are taken in their own order, so the cuts are repeatable.
void kruskalSpanningTree(MachineGraph& graph) {
  std::vector<std::pair<EdgeOrder, size_t>> order;
  order.reserve(graph.edges.size());
  for (const MachineGraph::Edge& edge : graph.edges) {
    order.emplace_back(edgeOrder(*edge.element), order.size());
  }
  std::ranges::sort(order);

  ComponentSets components(graph.vertices.size());
  for (const auto& [preference, index] : order) {
    MachineGraph::Edge& edge = graph.edges[index];
    edge.inTree = components.unite(edge.source, edge.target);
  }
  qvAssert(components.isConnected(), "!forest");
}

/// Lists the edges outside the tree, and lets a branch end at each of their ends, where the engine applies their loads.
std::vector<CutEntry> cutEdges(MachineGraph& graph) {
  std::vector<CutEntry> cutList;
  for (const MachineGraph::Edge& edge : graph.edges) {
    if (!edge.inTree) {
      MachineGraph::Vertex& source = graph.vertices[edge.source];
      MachineGraph::Vertex& target = graph.vertices[edge.target];
      cutList.push_back({edge.element, source.object, target.object});
      source.endsBranch = true;
      target.endsBranch = true;
    }
  }
  return cutList;
}

/// Walks the tree depth first, the last edge of each body first. A branch ends where the tree forks or at a marked
/// body; the k-th child branch then continues through the body's k-th outward edge.
Tree layOutBranches(const MachineGraph& graph, MachineGraph::Incidence worldWeld) {
  struct Step {
    MachineGraph::Incidence via;
    ExecBranch* branch;
  };
  Tree tree;
  std::vector<Step> pending{{worldWeld, &tree.addBranch(std::make_unique<ExecBranch>())}};
  while (!pending.empty()) {
    const Step step = pending.back();
    pending.pop_back();
    const MachineGraph::Vertex& body = graph.vertices[step.via.other];
    step.branch->addNode(graph.edges[step.via.edge].element->getIndex());
    step.branch->addNode(body.object->getIndex());

    const auto leadsOutward = [&](const MachineGraph::Incidence& incidence) {
      return incidence.edge != step.via.edge && graph.edges[incidence.edge].inTree;
    };
    const bool endsBranch = body.endsBranch || std::ranges::count_if(body.incidences, leadsOutward) > 1;
    for (const MachineGraph::Incidence& incidence : body.incidences) {
      if (leadsOutward(incidence)) {
        pending.push_back({incidence, endsBranch ? &tree.addBranch(step.branch->addChild()) : step.branch});
      }
    }
  }
  return tree;
}

}  // namespace

SpanningTree buildSpanningTree(const Netlist& netlist, const ObjectTable& objects, std::span<CEdge* const> edgeElements,
                               const MechObj& rootGround) {
  SpanningTree result;
  MachineGraph graph(netlist.size());
  for (CEdge* element : edgeElements) {
    if (!addEdgeElement(graph, *element, netlist, objects)) {
      result.dangling.push_back(element);
    }
  }
  for (const MachineGraph::Edge& edge : graph.edges) {
    checkGearConstraint(graph, edge);
  }

  kruskalSpanningTree(graph);
  result.cutList = cutEdges(graph);

  // The root branch holds the world weld and the world body alone.
  const MachineGraph::Vertex& root = graph.vertices[graph.vertexByIndex[rootGround.getIndex()]];
  const MachineGraph::Incidence worldWeld = root.incidences.front();
  graph.vertices[worldWeld.other].endsBranch = true;
  result.tree = layOutBranches(graph, worldWeld);
  result.tree.finalize(netlist.size());
  return result;
}

}  // namespace mech
