/*
 * Keeps one manager per model id in a process-wide list, where registerMachine finds or creates
 * the manager and hands it ownership of the machine, and removeModel destroys both.
 */
#include "mechanical/compiler/machinemgr.h"

#include <algorithm>
#include <list>

#include "common/immortal.h"
#include "mechanical/compiler/machine.h"

namespace mech {
namespace {

// A list never moves its elements, so references returned by registerMachine survive later
// registrations, until removeModel takes that manager out.
std::list<MachineMgr>& registry() {
  static common::Immortal<std::list<MachineMgr>> managers;
  return *managers;
}

}  // namespace

MachineMgr::MachineMgr(std::string idStr) : fIdStr(std::move(idStr)) {}

MachineMgr::~MachineMgr() = default;

void MachineMgr::initRegistry() { registry(); }

MachineMgr& MachineMgr::registerMachine(std::unique_ptr<Machine> machine) {
  const auto known = std::ranges::find(registry(), machine->getModelId(), &MachineMgr::getId);
  MachineMgr& manager = known != registry().end() ? *known : registry().emplace_front(machine->getModelId());
  manager.addMachine(std::move(machine));
  return manager;
}

void MachineMgr::removeModel(std::string_view idStr) {
  registry().remove_if([idStr](const MachineMgr& manager) { return manager.getId() == idStr; });
}

void MachineMgr::addMachine(std::unique_ptr<Machine> machine) { fMachines.push_front(std::move(machine)); }

void MachineMgr::clear() { fMachines.clear(); }

}  // namespace mech
