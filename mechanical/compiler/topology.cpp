// What the connections of a machine mean: the connection rules, the root ground with its environment, and the world.
#include <algorithm>

#include <numerion/switches.h>
#include <wirebench/errors.h>

#include "mechanical/blocks/bodies/environmentblock.h"
#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/blocks/bodies/permeatingbody.h"
#include "mechanical/blocks/joints/weld.h"
#include "mechanical/blocks/rules/blocksyntax.h"
#include "mechanical/compiler/machine.h"
#include "mechanical/core/hostcalls.h"

namespace mech {
namespace {

constexpr char kEnvironmentWarningSwitch[] = "TorvaneEnvironmentWarning";
[[maybe_unused]] const bool kSwitchRegistered = svRegisterFeature(kEnvironmentWarningSwitch, 1);

/// Calls a host function with the column of the objects' block handles.
template <class Objects>
NyPtr askAboutBlocks(const char* function, Objects&& objects) {
  std::vector<double> handles;
  std::ranges::transform(objects, std::back_inserter(handles), &MechObj::getHandle);
  return evalHostFunction(function, {nyCreateDoubleMatrix(handles.size(), 1, handles.data()).get()});
}

/// The ground that carries the machine's one environment block; null if there is no such block.
CGround* findEnvironmentGround(const std::vector<CGround*>& grounds) {
  CGround* carrier = nullptr;
  std::vector<WBObject*> environmentBlocks;
  for (CGround* ground : grounds) {
    if (const CEnvironmentBlock* block = ground->getEnvironmentBlock()) {
      carrier = ground;
      environmentBlocks.push_back(block->getSimObject());
    }
  }
  if (environmentBlocks.size() > 1) {
    throw ErrExcept(environmentBlocks, MC_MultipleEnv);
  }
  return carrier;
}

}  // namespace

void Machine::analyseTopology() {
  checkNonVirtualBoundaries();
  for (const auto& rule : syntaxRules().firstPass) {
    applySyntax(*rule);
  }
  pickRootAndEnvironment();
  buildWorld();
  for (const auto& rule : syntaxRules().secondPass) {
    applySyntax(*rule);
  }
}

void Machine::checkNonVirtualBoundaries() const {
  const NyPtr answer = askAboutBlocks("mech_detectNonVirtualBoundaries", fObjects.all());
  if (nyIsEmpty(answer.get())) {
    return;
  }
  const std::span<const double> offenders = nyGetDoubles(answer.get());
  std::vector<WBObject*> blocks;
  for (const MechObj* object : fObjects.all()) {
    if (std::ranges::find(offenders, object->getHandle()) != offenders.end()) {
      blocks.push_back(object->getSimObject());
    }
  }
  throw ErrExcept(blocks, MC_MachineAcrossNonVirtualBoundaries);
}

void Machine::applySyntax(const BlockSyntax& rule) {
  const BlockFilter& filter = rule.getFilter(BlockSyntax::FIRST_FILTER);
  for (bool sweepAgain = true; sweepAgain;) {
    sweepAgain = false;
    for (int k = 0; k < NUM_MECH_CLASSES; ++k) {
      const auto mechClass = static_cast<MechClass>(k);
      if (filter.contains(mechClass)) {
        for (MechObj* a : fObjects.bin(mechClass)) {
          sweepAgain |= applySyntaxAt(rule, *a);
        }
      }
    }
  }
}

/// Applies a rule to the links of one object. Returns whether the rule asks for another sweep.
bool Machine::applySyntaxAt(const BlockSyntax& rule, MechObj& a) {
  bool sweepAgain = false;
  // A fold takes the current link out of the list and appends b's other links. Those that the last link brings along
  // are not visited in this sweep.
  const NetlistLinks& links = fNetlist.neighbors(a.getIndex());
  size_t current = 0;
  for (bool isLast = links.empty(); !isLast;) {
    isLast = current + 1 == links.size();
    const NetlistNode link = links[current];
    MechObj& b = *fObjects[link.index()];
    const BlockSyntax::Verdict verdict = rule.getFilter(BlockSyntax::SECOND_FILTER).applies(b)
                                             ? rule.check(a, link.otherPortHandle(), b, link.portHandle())
                                             : BlockSyntax::Verdict::kKeep;
    switch (verdict) {
      case BlockSyntax::Verdict::kKeep: ++current; break;
      case BlockSyntax::Verdict::kFold: a.adopt(foldElement(b, a)); break;
      case BlockSyntax::Verdict::kFoldAndDestroy:
        foldElement(b, a);
        sweepAgain = true;
        break;
    }
  }
  return sweepAgain;
}

/// Gives b's other links to its neighbour a, and hands b over to the caller.
std::unique_ptr<MechObj> Machine::foldElement(const MechObj& b, const MechObj& a) {
  if (!fNetlist.collapse(b.getIndex(), a.getIndex())) {
    throw ErrExcept({b.getSimObject()}, MC_IllegalBlockCycleDetected, b.getClassName());
  }
  return fObjects.take(b.getIndex());
}

void Machine::pickRootAndEnvironment() {
  const std::vector<CGround*> grounds = fObjects.binAs<CGround>(GROUND);
  CGround* carrier = findEnvironmentGround(grounds);
  fRootGround = carrier ? carrier : &attachSavedEnvironment(grounds);
  fRootGround->markRoot();
  fRepresentative = fRootGround;
  fEnvironment = fRootGround->getEnvironmentBlock()->releaseEnvironment();
}

/// Gives the settings that are saved in the model to the ground that the host picks, and returns that ground.
CGround& Machine::attachSavedEnvironment(const std::vector<CGround*>& grounds) {
  const NyPtr answer = askAboutBlocks("mech_pick_root", grounds);
  const std::span<const double> picked = nyGetDoubles(answer.get());
  const auto root = picked.empty() ? grounds.end() : std::ranges::find(grounds, picked.front(), &MechObj::getHandle);
  qvAssert(root != grounds.end(), "giter != gndMap.end()");

  auto block = std::make_unique<CEnvironmentBlock>(fKernel->modelName());
  block->compile(manipulator());
  (*root)->attachEnvironment(*block);
  (*root)->adopt(std::move(block));
  fUsesSavedEnvironment = true;

  if (svIsFeatureEnabled(kEnvironmentWarningSwitch)) {
    wbWarning(MC_WarnNoEnvironmentBlock);
  }
  return **root;
}

/// Leaves the root ground linked to the world weld alone, and all that any ground was linked to on the world body.
void Machine::buildWorld() {
  const std::vector<CGround*> grounds = fObjects.binAs<CGround>(GROUND);
  CPBody& world = fObjects.addObject(std::make_unique<CPBody>(grounds, manipulator()));
  CWeld& weld = fObjects.addObject(std::make_unique<CWeld>(manipulator()));

  const int root = fRootGround->getIndex();
  qvAssert(!fNetlist.neighbors(root).empty(), "node != NULL");
  fNetlist.insertBetween(root, fNetlist.neighbors(root).front().index(), world.getIndex());
  fNetlist.insertBetween(root, world.getIndex(), weld.getIndex());
  for (const CGround* ground : grounds) {
    if (ground->isRoot()) {
      fNetlist.moveFurtherLinks(root, world.getIndex());
    } else {
      fNetlist.moveLinks(ground->getIndex(), world.getIndex());
    }
  }
  // The world always counts as a fork.
  fNetlist.setDegree(world.getIndex(), 3);

  world.compile(manipulator());
  weld.compile(manipulator());
}

}  // namespace mech
