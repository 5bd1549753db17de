/*
 * Lays the states of a machine's blocks out in one contiguous vector and keeps a registry through
 * which a living manager can be found by its id. Binding starts with reset, which writes the id
 * into the ground, and goes on with addBlockStateMgrs. The first access to the values then
 * allocates the vector and hands each block manager its places in it. From then on the block
 * managers and the script property X work on the same memory.
 */
#include "mechanical/compiler/statevectormgr.h"

#include <algorithm>
#include <map>

#include <numerion/hq.h>
#include <numerion/xo.h>

#include "common/immortal.h"
#include "mechanical/blocks/bodies/ground.h"
#include "mechanical/blocks/states/blockstatemgr.h"
#include "mechanical/core/error.h"
#include "mechanical/registry/mechapplication.h"

namespace mech {
namespace {

// The order here is the layout of the vector. buildX and stateNames both walk it, kinds outside
// and blocks inside, so name i belongs to value i.
constexpr StateType kStateTypes[] = {POSITION_STATE, UTILITY_STATE, VELOCITY_STATE};

using LiveManagers = std::map<int, std::weak_ptr<StateVectorMgr>>;

// Holds weak pointers, so being registered does not keep a manager alive.
LiveManagers& liveManagers() {
  static common::Immortal<LiveManagers> managers;
  return *managers;
}

// Going through getBlockStateMgrs builds the vector first, so the blocks that a script receives
// already have their buffers.
XOVector blockStateObjects(StateVectorMgr& manager) {
  XOVector objects;
  for (const auto& blockStates : manager.getBlockStateMgrs()) {
    objects.push_back(blockStates->getXoi());
  }
  return objects;
}

const XOClass& declareRegistryClass() {
  XOClass& objectClass = getMechApplication().addClass("StateVectorMgr");
  XOBinder<StateVectorMgr>(objectClass)
      .property("MachineName", &StateVectorMgr::getName)
      .property("X", &StateVectorMgr::getX, &StateVectorMgr::setX)
      .property("BlockStates", XOInterfaceVectorType::getType(BlockStateMgr::registryBaseClass()), blockStateObjects)
      .property("StateNames", &StateVectorMgr::stateNames);
  objectClass.addMethod(DisplayMI::create(objectClass));
  return objectClass;
}

}  // namespace

StateVectorMgr::StateVectorMgr(int id) : fId(id) {}

StateVectorMgr::~StateVectorMgr() { liveManagers().erase(fId); }

std::shared_ptr<StateVectorMgr> StateVectorMgr::create() {
  // Ids count up and are not reused, so an id left in a ground cannot come to mean a later
  // manager.
  static int nextId = 0;
  auto manager = std::make_shared<StateVectorMgr>(nextId++);
  liveManagers().emplace(manager->getId(), manager);
  return manager;
}

std::shared_ptr<StateVectorMgr> StateVectorMgr::getMgr(int id) {
  const auto manager = liveManagers().find(id);
  return manager == liveManagers().end() ? nullptr : manager->second.lock();
}

void StateVectorMgr::reset(CGround& ground) {
  fBlockStateMgrs.clear();
  // Must be emptied along with the list: addBlockStateMgrs asserts an empty vector, and buildX
  // returns early on a filled one.
  fX.clear();
  fName = ground.getName();
  ground.setStateVectorMgrId(fId);
}

void StateVectorMgr::addBlockStateMgrs(StateMgrList managers) {
  qvAssert(fX.empty(), "fX == NULL");
  std::ranges::move(managers, std::back_inserter(fBlockStateMgrs));
}

void StateVectorMgr::buildX() {
  if (!fX.empty()) {
    return;
  }
  size_t total = 0;
  for (const auto& manager : fBlockStateMgrs) {
    for (const StateType type : kStateTypes) {
      total += manager->getNumStates(type);
    }
  }
  // The full size is set before any address is handed out, because a later reallocation would
  // leave the blocks with dangling buffers. If block A has 2 positions and 1 velocity, and B has 1
  // of each, the places are A, A, B for positions, then A, B for velocities.
  fX.resize(total);

  double* place = fX.data();
  for (const StateType type : kStateTypes) {
    for (const auto& manager : fBlockStateMgrs) {
      manager->setStateBuffer(type, place);
      place += manager->getNumStates(type);
    }
  }
}

const std::vector<double>& StateVectorMgr::getX() {
  buildX();
  return fX;
}

const StateMgrList& StateVectorMgr::getBlockStateMgrs() {
  buildX();
  return fBlockStateMgrs;
}

void StateVectorMgr::setX(std::span<const double> values) {
  buildX();
  if (values.size() != fX.size()) {
    throw GenericException("State vector for " + fName + " must be of length " + std::to_string(fX.size()));
  }
  // Overwrites in place, so the addresses given to the blocks stay valid.
  std::ranges::copy(values, fX.begin());
}

std::vector<std::string> StateVectorMgr::stateNames() const {
  std::vector<std::string> names;
  for (const StateType type : kStateTypes) {
    for (const auto& manager : fBlockStateMgrs) {
      const int count = manager->getNumStates(type);
      for (int i = 1; i <= count; ++i) {
        const std::string name = manager->getBlockName() + ":" + manager->getStateName(type);
        // A single state gives "Block:State"; two give "Block:State:1" and "Block:State:2".
        names.push_back(count == 1 ? name : name + ":" + std::to_string(i));
      }
    }
  }
  return names;
}

void StateVectorMgr::dump() {
  hqPrintf("StateVectorMgr for: %s\n", fName.c_str());
  // The getter builds the vector before fX.data() is read in the loop.
  for (const auto& manager : getBlockStateMgrs()) {
    manager->dump(fX.data());
    hqPrintf("\n");
  }
}

NyPtr StateVectorMgrXOD::createInstance(std::shared_ptr<StateVectorMgr> manager) {
  static const XOClass& objectClass = declareRegistryClass();
  return nyCreateObject(XOInterface::create(objectClass, std::move(manager)));
}

}  // namespace mech
