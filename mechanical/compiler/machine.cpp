// The compile sequence of a machine, and its passes over all block objects.
#include "mechanical/compiler/machine.h"

#include <algorithm>

#include "mechanical/blocks/bodies/body.h"
#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/blocks/io/io.h"
#include "mechanical/compiler/graph/xformnetlist.h"
#include "mechanical/compiler/machineio.h"
#include "mechanical/compiler/mechanismrecord.h"

namespace mech {
namespace {

/// Runs one object's part of a pass. Its errors, now and when the run-time program is run again, name its block.
template <class Work>
void onBehalfOf(const MechObj& object, RuntimeDataManipulator& manipulator, Work work) {
  // From here until the reset to null, the manipulator holds this object as the one to blame. Both
  // ways out below reset it, or later additions to the program would be charged to this block.
  manipulator.adjustError(&object);
  try {
    work();
  } catch (ErrExcept& error) {
    error.addObject(object.getSimObject());
    manipulator.adjustError(nullptr);
    throw;
  }
  manipulator.adjustError(nullptr);
}

void resolveFrames(const Netlist& netlist, const MachineObjects& objects, RuntimeDataManipulator& manipulator,
                   CompileErrorMode errorMode) {
  // The graph is a temporary, since its whole result is what it appends to the run-time program.
  XformNetlist(netlist, objects.binAs<CBody>(BODY), objects.binAs<CGround>(GROUND), errorMode)
      .propagateTransforms(manipulator);
}

}  // namespace

Machine::Machine(std::unique_ptr<MachineKernel> kernel)
    : fKernel(std::move(kernel)), fNetlist(qvGetMachineDataList(fKernel->machineData())) {}

Machine::~Machine() = default;

// The order of the steps matters: cutLoops() fills the tree and swaps joints for their cut forms,
// and compileObjects() passes that tree to every object. The program is finished after the last
// addition to it. A network of fewer than two elements leaves early, with fCompiled still false.
void Machine::compile() {
  // Let every block read and check its own data.
  createObjects();
  clearMachineIds();
  preCompileObjects();
  if (fNetlist.size() < 2) {
    compileLoneBlock();
    return;
  }

  // Reduce the network to a tree of bodies and joints, and the constraints that close its loops.
  checkPresence();
  adoptStateVectorMgr();
  analyseTopology();
  cutLoops();
  checkConstraintPlacement();

  // Place every frame in World, complete the engine records, and pack their tunable values.
  resolveFrames(fNetlist, fObjects, manipulator(), THROW_ERRORS_DURING_COMPILE);
  compileObjects();
  RuntimeDataManipulator& program = manipulator();
  fTransform2DHandle = program.handleOf(program.newWorkData(9, program.identity()->getValues()));
  fKernel->runtimeDataContext().finishManipulating();

  // List the states and the signals, whose order the second pass has settled.
  attachBlockStates();
  buildIOLists();
  fCompiled = true;
}

// Without a record, as for a lone block, getMechanism() returns null.
void Machine::finish() {
  if (!isLoneBlock()) {
    fRecord = createMechanism();
  }
}

// Creates the object for each netlist element under the same index, with its ports in the order of
// the links. A block that fails does not keep the others from being read, and the errors are
// thrown after the loop.
void Machine::createObjects() {
  std::optional<ErrExcept> errors;
  std::vector<double> ports;
  for (int i = 0; i < fNetlist.size(); ++i) {
    ports.clear();
    for (const NetlistNode& link : fNetlist.neighbors(i)) {
      ports.push_back(link.otherPortHandle());
    }
    try {
      fObjects.put(fKernel->findKernel(fNetlist.element(i).blockHandle()).createMechObj(i, ports));
    } catch (ErrExcept& error) {
      // No object exists yet, so the error gets the simulation object from the netlist.
      error.addObject(fNetlist.element(i).key());
      accumulateError(errors, std::move(error));
    }
  }
  if (errors) {
    throw std::move(*errors);
  }
}

// Like createObjects(), goes through all objects before it throws. compileObjects() instead stops
// at the first error.
void Machine::preCompileObjects() {
  std::optional<ErrExcept> errors;
  for (MechObj* object : fObjects.all()) {
    try {
      onBehalfOf(*object, manipulator(), [&] { object->compile(manipulator()); });
    } catch (ErrExcept& error) {
      accumulateError(errors, std::move(error));
    }
  }
  if (errors) {
    throw std::move(*errors);
  }
}

// An empty network has no object 0, so it returns before the lookup. Frames are still placed, but
// references that lead to absent blocks are tolerated and end at World.
void Machine::compileLoneBlock() {
  if (fNetlist.size() == 0) {
    return;
  }
  fRepresentative = fObjects[0];
  if (const auto* io = dynamic_cast<const CIO*>(fRepresentative)) {
    IOParamSettings(false).applyTo(*io);
  }
  resolveFrames(fNetlist, fObjects, manipulator(), TOLERATE_ERRORS_DURING_COMPILE);
}

// Tests in the order of the table and throws for the first class that is missing, so a network
// without ground and joint reports the ground.
void Machine::checkPresence() const {
  constexpr std::pair<MechClass, MessageId> kEssentials[] = {
      {GROUND, MC_NoGroundBlockFound}, {BODY, MC_NoBodyBlockFound}, {JOINT, MC_NoJointBlockFound}};
  for (const auto& [mechClass, message] : kEssentials) {
    if (fObjects.bin(mechClass).empty()) {
      throw ErrExcept(message);
    }
  }
}

void Machine::compileObjects() {
  // The list sets the order of this pass: sensors and actuators go before bodies, joints and
  // constraints. Elements set inactive in the netlist are skipped.
  for (const MechClass mechClass : {JOINTSENSOR, JOINTACTUATOR, JOINTICACTUATOR, BODYSENSOR, BODY, JOINT, CONSTRAINT}) {
    for (MechObj* object : fObjects.bin(mechClass)) {
      if (fNetlist.isActive(object->getIndex())) {
        onBehalfOf(*object, manipulator(), [&] { object->postCompile(manipulator(), fTree, fObjects.table()); });
      }
    }
  }
}

// Decides whether this compiled machine can serve another kernel with the same blocks. With own
// values {1, 2} and wanted values {1, 3}, a lone block is refused, while a larger machine passes
// this test because just the lengths must agree. If it uses a saved environment, that must also
// equal the model's present one.
bool Machine::canStandFor(MachineKernel& kernel) const {
  if (!fKernel->hasSameBlocks(kernel)) {
    return false;
  }
  const auto own = fKernel->runtimeDataContext().getParameterVector();
  const auto wanted = kernel.runtimeDataContext().getParameterVector();
  if (isLoneBlock()) {
    // Its program was never packed, so it cannot take other values.
    return std::ranges::equal(own, wanted);
  }
  return own.size() == wanted.size() &&
         (!fUsesSavedEnvironment || *fEnvironment == getMachineEnvironment(fKernel->modelName()));
}

// For a machine of several blocks this may be asked only after compile() has completed, which also
// binds the callers, such as finish() and isTrimming().
bool Machine::isLoneBlock() const {
  qvAssert(fKernel->isLoneBlock() || fCompiled, "compiled");
  return fKernel->isLoneBlock();
}

// The lone-block test comes first, so that fEnvironment is not read for a lone block.
bool Machine::isTrimming() const { return !isLoneBlock() && fEnvironment->AnalysisType == EnvAnalysisType::Trimming; }

bool Machine::isVisualized() const { return isLoneBlock() || fEnvironment->VisualizeMachine; }

Mechanism* Machine::getMechanism() const { return fRecord ? &fRecord->mechanism() : nullptr; }

// Lists outer elements before inner ones. A root chain 0, 3, 5 with a child chain 8, 9 gives 9, 8,
// 5, 3, 0.
std::vector<MechObj*> Machine::treeObjects() const {
  std::vector<MechObj*> objects;
  for (const auto& branch : fTree.branches()) {
    for (const int node : branch->nodes()) {
      objects.push_back(fObjects[node]);
    }
  }
  return objects;
}

// Constraints lie outside the tree's branches and are therefore appended. A lone machine yields
// its one object, or nothing if the network is empty.
std::vector<MechObj*> Machine::collectVisObjects() const {
  if (isLoneBlock()) {
    return hasBlocks() ? std::vector{fObjects[0]} : std::vector<MechObj*>();
  }
  std::vector<MechObj*> objects = treeObjects();
  std::ranges::copy(fObjects.bin(CONSTRAINT), std::back_inserter(objects));
  return objects;
}

}  // namespace mech
