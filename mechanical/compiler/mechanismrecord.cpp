/*
 * Ties the engine records of bodies, joints and constraints into the one structure that the engine
 * walks. The constructor first sets up the error, warning and data records, then turns each tree
 * branch into a record, sorts these into leaves and trunks, and links trunks to their children.
 * The constraint records follow as a flat array. Body, joint and constraint records are fetched
 * from their block objects, so those objects must outlive this one. Engine state is freed
 * separately, and only while the engine is loaded.
 */
#include "mechanical/compiler/mechanismrecord.h"

#include "mechanical/blocks/bodies/body.h"
#include "mechanical/blocks/constraints/constraint.h"
#include "mechanical/blocks/joints/joint.h"
#include "mechanical/compiler/graph/tree.h"
#include "mechanical/core/error.h"
#include "mechanical/core/memory.h"

namespace mech {
namespace {

// One flag for the whole process, shared by every MechanismRecord.
bool engineLoaded = false;

}  // namespace

MechanismRecord::MechanismRecord(const Tree& tree, const ObjectTable& objects,
                                 std::span<CConstraint* const> constraints, std::string key)
    : fKey(std::move(key)) {
  // Points into fKey, which therefore must not change or move while the mechanism is in use.
  fMechanism.codeGenID = fKey.c_str();
  fMechanism.allocator = mechanismAllocator();
  // Until it is prepared for a run, the machine must not run.
  fMechanism.engineError = fRecords.make(EngineErrorRecord{.pending = true});
  fMechanism.warningFlags = fRecords.make<WarningFlags>();
  fMechanism.visualizationHooks = fRecords.make<VisualizationHooks>();
  fMechanism.data = fRecords.make<MachineData>();
  fMechanism.data->gravity = fRecords.constants({0, 0, 0});
  buildMechanism(tree, objects);

  std::vector<Constraint*> records;
  records.reserve(constraints.size());
  for (CConstraint* constraint : constraints) {
    records.push_back(constraint->getExecData());
  }
  fMechanism.nconstraints = static_cast<int32_t>(records.size());
  fMechanism.constraint = fRecords.array(std::move(records));
}

void MechanismRecord::buildMechanism(const Tree& tree, const ObjectTable& objects) {
  // Children stand before their parents, so a trunk finds the records of its children made.
  std::vector<Branch*> branches;
  std::vector<Branch*> leaves;
  std::vector<Branch*> trunks;
  std::vector<Connect*> connectors;
  // A trunk with two leaves gives three branches with the trunk last, two entries in leaves, one
  // in trunks, and one connector with n = 2. Trunks and connectors grow together, so connector i
  // belongs to trunk i.
  for (const auto& branch : tree.branches()) {
    branch->engineBranch = buildBranch(*branch, objects);
    branches.push_back(branch->engineBranch);
    if (branch->childBranches().empty()) {
      leaves.push_back(branch->engineBranch);
    } else {
      trunks.push_back(branch->engineBranch);
      connectors.push_back(buildConnect(*branch));
    }
  }

  const Tree::BranchCounts counts = tree.countBranchesByDegree();
  fMechanism.nbranches = counts.leaves + counts.trunks;
  fMechanism.branch = fRecords.array(std::move(branches));
  fMechanism.data->recurse = fRecords.make(Recursion{.nLeafBranches = counts.leaves,
                                                     .nTrunkBranches = counts.trunks,
                                                     .leaf = fRecords.array(std::move(leaves)),
                                                     .trunk = fRecords.array(std::move(trunks)),
                                                     .trunkConnectors = fRecords.array(std::move(connectors))});
}

/// The record is its own predecessor until a trunk connects it.
Branch* MechanismRecord::buildBranch(const ExecBranch& branch, const ObjectTable& objects) {
  std::vector<Body*> bodies;
  std::vector<Joint*> joints;
  for (const int node : branch.nodes()) {
    MechObj& object = *objects[node];
    switch (object.getMechClass()) {
      case BODY: bodies.push_back(static_cast<CBody&>(object).getExecData()); break;
      case JOINT: joints.push_back(static_cast<CJoint&>(object).getExecData()); break;
      // The engine moves neither: a ground is fixed, and a constraint closes a loop across branches.
      case GROUND:
      case CONSTRAINT: break;
      default: failAssertion({}, "Bad type of block found in buildMechanism");
    }
  }
  // The branch record holds a single count, njoints, for both arrays, so they must be equally
  // long.
  qvAssert(joints.size() == bodies.size(), "njoints == nbodies");

  auto* record = fRecords.make(Branch{.njoints = static_cast<int32_t>(joints.size())});
  record->body = fRecords.array(std::move(bodies));
  record->joint = fRecords.array(std::move(joints));
  // Set after the record is made, because it needs the record's own address. A branch that no
  // trunk claims, such as the root, keeps it.
  record->pred = record;
  return record;
}

Connect* MechanismRecord::buildConnect(const ExecBranch& trunk) {
  std::vector<Branch*> children;
  for (const ExecBranch* child : trunk.childBranches()) {
    qvAssert(child->engineBranch != nullptr, "childExecBranch != NULL");
    // Replaces the child's link to itself with one to the trunk. The trunk's own engineBranch must
    // already be set, which is why buildMechanism assigns it before calling here.
    child->engineBranch->pred = trunk.engineBranch;
    children.push_back(child->engineBranch);
  }
  const auto count = static_cast<int32_t>(children.size());
  return fRecords.make(Connect{.n = count, .branch = fRecords.array(std::move(children))});
}

// May be called repeatedly: clearing engineData makes the next call skip the engine. The
// destructor calls this in its body, while the records that the engine may reach still exist. The
// method itself leaves destroyEngine as it is, and Machine::configureBlockPorts reads that pointer
// right afterwards to tell whether there was an earlier run.
void MechanismRecord::destroyEngineState() {
  if (engineLoaded && fMechanism.engineData && fMechanism.destroyEngine) {
    fMechanism.destroyEngine(&fMechanism);
  }
  // Cleared even when the engine is not loaded and could not be called, so a later load doesn't
  // bring a call for this old state.
  fMechanism.engineData = false;
}

void MechanismRecord::setEngineLoaded(bool loaded) { engineLoaded = loaded; }

}  // namespace mech
