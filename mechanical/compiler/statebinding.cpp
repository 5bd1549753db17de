// Binds a machine's states into the state vector manager that scripts hold, across recompiles.
#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/blocks/states/blockstatemgr.h"
#include "mechanical/compiler/machine.h"
#include "mechanical/compiler/statevectormgr.h"

namespace mech {

/// Takes the newest living manager that a ground names, and clears the ids of all grounds.
void Machine::adoptStateVectorMgr() {
  int newestId = CGround::kNoStateVectorMgr;
  for (CGround* ground : fObjects.binAs<CGround>(GROUND)) {
    const int id = ground->getStateVectorMgrId();
    if (id == CGround::kNoStateVectorMgr) {
      continue;
    }
    if (const auto manager = StateVectorMgr::getMgr(id); manager && id > newestId) {
      fStateVectorMgr = manager;
      newestId = id;
    }
    ground->setStateVectorMgrId(CGround::kNoStateVectorMgr);
  }
}

void Machine::attachBlockStates() {
  const auto manager = fStateVectorMgr.lock();
  if (!manager) {
    return;
  }
  manager->reset(*fRootGround);
  for (const MechObj* object : treeObjects()) {
    manager->addBlockStateMgrs(object->createStateMgrs());
  }
  for (const MechObj* constraint : fObjects.bin(CONSTRAINT)) {
    manager->addBlockStateMgrs(constraint->createStateMgrs());
  }
}

std::shared_ptr<StateVectorMgr> Machine::getStateVectorMgr() {
  auto manager = fStateVectorMgr.lock();
  if (!manager) {
    manager = StateVectorMgr::create();
    fStateVectorMgr = manager;
    attachBlockStates();
  }
  return manager;
}

}  // namespace mech
