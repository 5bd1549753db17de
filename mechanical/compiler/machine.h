#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <numerion/ny.h>

#include "common/records/binding.h"
#include "mechanical/compiler/graph/mst.h"
#include "mechanical/compiler/graph/netlist.h"
#include "mechanical/compiler/machinekernel.h"
#include "mechanical/compiler/machineobjects.h"
#include "mechanical/core/error.h"
#include "mechanical/environment/machineenvironment.h"

namespace mech {

class BlockSyntax;
class CGround;
class MechanismRecord;
class StateVectorMgr;

/// One connected network of a model, on its way from blocks to the record that the engine runs.
///
/// Its owner calls compile() and finish() once, and configureBlockPorts() before each run. A machine whose compile has
/// failed may only be destroyed. A lone block is read and checked, but never counts as compiled or finished.
class Machine {
 public:
  explicit Machine(std::unique_ptr<MachineKernel> kernel);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;
  ~Machine();

  /// Checks the network, finds its tree, and has every block write its engine records and its run-time program.
  void compile();
  /// Builds the Mechanism.
  void finish();
  bool isFinished() const { return fRecord != nullptr; }

  /// Prepares a finished machine for a run, and tells its root ground the pair by which the engine finds it.
  void configureBlockPorts(int modelId, int machineIndex);
  /// Withdraws that pair from every ground. Failures are ignored: the blocks may be gone.
  void clearMachineIds() const;
  /// The error that the engine has handed over, if it has, with the blocks that it names.
  std::optional<ErrExcept> convertEngineError(const EngineErrorRecord& record) const;

  /// Whether a network with an equivalent kernel would compile to this very machine, given its tunable values.
  bool canStandFor(MachineKernel& kernel) const;

  MachineKernel& getKernel() const { return *fKernel; }
  const std::string& getModelId() const { return fKernel->modelName(); }
  const MachineEnvironment& getEnvironment() const { return *fEnvironment; }
  /// The block that stands for the machine: its root ground, or the lone block. Only a network without blocks has none.
  const MechObj& getRootGround() const { return *fRepresentative; }
  bool hasBlocks() const { return fRepresentative != nullptr; }
  bool isTrimming() const;
  /// Null until the machine is finished.
  Mechanism* getMechanism() const;
  /// The machine's name in generated code: the tail of a C identifier.
  std::string makeKey() const;
  /// What the host needs to wire the engine blocks; null until the machine is finished.
  NyPtr exportMachineArray() const;

  /// The manager of a compiled machine's states, made on first use. It lives as long as a caller holds it.
  std::shared_ptr<StateVectorMgr> getStateVectorMgr();

  bool isVisualized() const;
  /// The objects in the engine's order, or the lone block.
  std::vector<MechObj*> collectVisObjects() const;

  void dump() const { fObjects.dump(fNetlist); }

 private:
  RuntimeDataManipulator& manipulator() const { return fKernel->runtimeDataContext().beginManipulating(); }
  /// Whether there is no mechanism to ask about; otherwise asserts that it is compiled.
  bool isLoneBlock() const;
  /// The bodies and joints of the tree, branch by branch and outermost first.
  std::vector<MechObj*> treeObjects() const;

  // machine.cpp: the passes over all objects
  void createObjects();
  void preCompileObjects();
  void compileLoneBlock();
  void checkPresence() const;
  void compileObjects();

  // topology.cpp
  void analyseTopology();
  void checkNonVirtualBoundaries() const;
  void applySyntax(const BlockSyntax& rule);
  bool applySyntaxAt(const BlockSyntax& rule, MechObj& a);
  std::unique_ptr<MechObj> foldElement(const MechObj& b, const MechObj& a);
  void pickRootAndEnvironment();
  CGround& attachSavedEnvironment(const std::vector<CGround*>& grounds);
  void buildWorld();

  // loopcutting.cpp
  void cutLoops();
  void dropDangling(const CEdge& edge);
  void checkConstraintPlacement() const;

  // statebinding.cpp
  void adoptStateVectorMgr();
  void attachBlockStates();

  // machineio.cpp
  void buildIOLists();
  void setIOPortCounts(MachineData& data) const;

  // createmechanism.cpp
  std::unique_ptr<MechanismRecord> createMechanism();
  void buildMachineData(MachineData& data);
  int countStates() const;
  void countModes(MachineData& data) const;

  // preparation.cpp
  void engineDimension();

  // The engine's state points into the record, the record into the objects, and they into the kernel. So each is
  // declared after what it needs, and destroyed before it.
  std::unique_ptr<MachineKernel> fKernel;
  Netlist fNetlist;
  MachineObjects fObjects;
  Tree fTree;
  std::unique_ptr<MachineEnvironment> fEnvironment;
  bool fUsesSavedEnvironment = false;  ///< there is no environment block, so the settings are the model's
  CGround* fRootGround = nullptr;
  const MechObj* fRepresentative = nullptr;
  std::vector<CIO*> fSensorList;  ///< in port order
  std::vector<CIO*> fActuatorList;
  qvArrayRead* fTransform2DHandle = nullptr;
  std::weak_ptr<StateVectorMgr> fStateVectorMgr;
  bool fCompiled = false;
  std::unique_ptr<MechanismRecord> fRecord;
};

}  // namespace mech
