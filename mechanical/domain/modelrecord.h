#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <numerion/ny.h>
#include <wirebench/network.h>

#include "common/records/mechanism.h"
#include "mechanical/domain/compilationhandler.h"

namespace mech {

class MachineKernel;

/// All that is kept about one block diagram: the machines of its last compile, and the compile under way.
///
/// Each compile reads every network afresh. Where only tunable values have changed, the previous machine stays and
/// takes the new values. The host calls begin(), compileMachine() for each network, finish(), and after the run end().
class ModelRecord {
 public:
  enum class Action { kStart, kUpdate, kStop };

  ModelRecord(double handle, int id);

  void begin(const std::string& modelName);
  /// An error winds up the whole compile before it is passed on.
  void compileMachine(const QVMachineData* machineData);
  void finish();
  /// Also abandons a compile that was left open.
  void end();
  /// Destroys the machines, so that the next compile reuses none. Not during a compile.
  void clear();
  /// Winds up whatever is open, before the record is destroyed.
  void close();
  /// Refuses to let the record's machines go (`action`: "removed", "cleared") while a compile or its run may still
  /// reach them.
  void requireIdle(std::string_view action) const;
  /// Writes the model's code and ends the model, once for each finished compile.
  void generateCode();

  /// Tells the host's scripts what is happening to a model.
  static void notify(Action action, double handle);

  /// For each machine, the block that stands for it and whether the last compile reused it.
  NyPtr compileData() const;
  /// For each machine, the texts of its tunable parameters and their places in its parameter vector; null during a
  /// compile.
  NyPtr expressionData() const;
  /// These two give null for an index that names no finished machine.
  NyPtr machineData(int machineIndex) const;
  Mechanism* runtimeRecord(int machineIndex) const;

 private:
  struct CompileEntry {
    double representativeBlock;
    bool reused;
  };
  struct KernelLess {
    bool operator()(const MachineKernel* a, const MachineKernel* b) const;
  };

  std::shared_ptr<Machine> takeKeptMachine(MachineKernel& kernel);
  void reuseMachine(MachineKernel& kernel, Machine& machine) const;
  void fail();
  void endRun();
  const Machine* findMachine(int machineIndex) const;

  int fId;
  double fHandle;
  std::string fName;
  std::unique_ptr<CompilationHandler> fHandler;  ///< null between compiles
  MachineList fCompiledMachines;                 ///< of the last finished compile, by machine index
  MachineList fSuccessfulMachines;               ///< of the compile under way
  /// The previous machines that the compile under way has not reused yet. Lone blocks may have equivalent kernels.
  std::map<const MachineKernel*, std::shared_ptr<Machine>, KernelLess> fCompilationMap;
  std::vector<CompileEntry> fCompileEntries;
  bool fCompileFinished = false;  ///< and no code has been generated since
  bool fBusy = false;             ///< from the start of a compile to the end of its run
};

}  // namespace mech
