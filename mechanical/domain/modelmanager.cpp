/*
 * Maps block diagram handles to ids and ids to records, and passes each compile step to the record
 * concerned. A handle seen for the first time gets a record on the spot, so no separate
 * registration is needed.
 */
#include "mechanical/domain/modelmanager.h"

#include "common/immortal.h"
#include "mechanical/core/error.h"
#include "mechanical/core/hostcalls.h"

namespace mech {

ModelManager& ModelManager::instance() {
  static common::Immortal<ModelManager> manager;
  return *manager;
}

ModelRecord& ModelManager::getModel(int id) const {
  ModelRecord* record = findModel(id);
  qvAssert(record != nullptr, "id < models.size() && models[id] != 0");
  return *record;
}

ModelRecord* ModelManager::findModel(int id) const {
  const auto model = fModels.find(id);
  return model == fModels.end() ? nullptr : model->second.get();
}

ModelRecord& ModelManager::findOrCreate(double handle) {
  if (const auto known = fIds.find(handle); known != fIds.end()) {
    return getModel(known->second);
  }
  // The record is built before the counter moves, so a constructor that throws uses up no id. A
  // handle that had id 1, was removed and comes back as the next new one gets 2.
  auto record = std::make_unique<ModelRecord>(handle, fLastId + 1);
  fIds.emplace(handle, ++fLastId);
  return *fModels.emplace(fLastId, std::move(record)).first->second;
}

void ModelManager::remove(double handle) {
  const auto known = fIds.find(handle);
  if (known == fIds.end()) {
    return;
  }
  // This comes before either map changes, so a refusal leaves the model fully known.
  getModel(known->second).requireIdle("removed");
  const int id = known->second;
  fIds.erase(known);
  // The extracted node keeps the record alive until close() returns, and then destroys it.
  fModels.extract(id).mapped()->close();
}

void ModelManager::compileMachine(const QVMachineData* machineData) {
  findOrCreate(qvGetMachineRootBDHandle(machineData)).compileMachine(machineData);
}

ModelRecord& ModelManager::recordOf(const char* modelName) { return findOrCreate(rootModelHandleOf(modelName)); }

}  // namespace mech
