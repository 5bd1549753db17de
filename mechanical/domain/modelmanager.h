#pragma once

#include <map>
#include <memory>

#include "mechanical/domain/modelrecord.h"

namespace mech {

/// The directory of model records. It gives each block diagram an id, from 1 and never twice.
class ModelManager {
 public:
  static ModelManager& instance();

  /// Asserts that the id is in use.
  ModelRecord& getModel(int id) const;
  /// Null for an id that is not in use.
  ModelRecord* findModel(int id) const;
  ModelRecord& findOrCreate(double handle);
  /// Forgets a model, if it is known, and destroys its machines. Refused while the model is compiling or running.
  void remove(double handle);

  void beginCompile(const char* modelName) { recordOf(modelName).begin(modelName); }
  void compileMachine(const QVMachineData* machineData);
  void finishCompile(const char* modelName) { recordOf(modelName).finish(); }
  void endCompile(const char* modelName) { recordOf(modelName).end(); }

 private:
  ModelRecord& recordOf(const char* modelName);

  std::map<int, std::unique_ptr<ModelRecord>> fModels;  ///< by id
  std::map<double, int> fIds;                           ///< by block diagram handle
  int fLastId = 0;
};

}  // namespace mech
