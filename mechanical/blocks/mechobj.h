#pragma once

#include <numerion/xo_types.h>

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/records/mechanism.h"
#include "mechanical/blocks/kernelinterface.h"
#include "mechanical/blocks/recordstore.h"

namespace mech {

class BlockStateMgr;
class CIO;
class MechObj;
class RuntimeData;
class RuntimeDataManipulator;
class Tree;

/// The classes by which the compiler sorts block objects and the connection rules select them.
enum MechClass {
  BRANCHINGBAR,
  BODY,
  JOINT,
  GROUND,
  INERTIAL,  ///< reserved: no object has it
  BODYSENSOR,
  BODYACTUATOR,
  JOINTSENSOR,
  JOINTACTUATOR,
  JOINTICACTUATOR,
  CONSTRAINT,
  CONSTRAINTSENSOR,
  CONSTRAINTACTUATOR,
  ENVIRONMENT,
  NUM_MECH_CLASSES
};

/// The index of an object that the machine has not added yet.
inline constexpr int kNoIndex = -1;

/// A machine's objects by netlist index; null where an element has left the netlist.
using ObjectTable = std::vector<std::unique_ptr<MechObj>>;

/// A block's own port on each of its links, in link order.
using PortHandles = std::span<const double>;

using IOList = std::span<CIO* const>;
using StateMgrList = std::vector<std::unique_ptr<BlockStateMgr>>;

/// The first port on each side of a block; kNoHandle for a side without ports.
struct SidePorts {
  double left = kNoHandle;
  double right = kNoHandle;
};

/// The discrete events of one block.
class MechObjEventData {
 public:
  virtual ~MechObjEventData() = default;

  virtual int getNumZcFunctions() const = 0;
  virtual int getNumModes() const = 0;
  /// Whether the events need the engine's mode handling.
  virtual bool haveEvents() const = 0;
};

/// One block of a machine that is being compiled. The compiler creates the objects, calls compile() on each, applies
/// the connection rules, cuts the loops, calls postCompile() on those still in the netlist, and then reads them.
class MechObj {
 public:
  MechObj(const MechObj&) = delete;
  MechObj& operator=(const MechObj&) = delete;
  virtual ~MechObj();

  virtual MechClass getMechClass() const = 0;

  /// First pass: reads and checks the block's own data, and records the run-time steps that need nothing else.
  virtual void compile(RuntimeDataManipulator& manipulator) = 0;
  /// Second pass, once the tree and every frame's place in World are known: completes the engine records.
  virtual void postCompile(RuntimeDataManipulator& manipulator, const Tree& tree, const ObjectTable& objects);

  /// The attached sensors and actuators. After postCompile() they are in the order of the engine's signals.
  virtual IOList getSensors() const { return {}; }
  virtual IOList getActuators() const { return {}; }
  bool hasSensors() const { return !getSensors().empty(); }
  bool hasActuators() const { return !getActuators().empty(); }

  bool hasVelocitySensors() const;
  bool hasAccelerationSensors() const;
  bool hasForceSensors() const;
  bool hasEffectiveForceSensors() const;
  bool hasConstraintForceSensors() const;

  /// The continuous states that the block adds to the machine.
  virtual int getNumStates() const { return 0; }
  /// The managers of those states, in state order; none is null.
  virtual StateMgrList createStateMgrs() const;
  /// Null for a block without events.
  virtual const MechObjEventData* getEventData() const { return nullptr; }

  virtual bool isVisualized() const { return false; }
  /// The block's description for the viewer; null unless it is visualized.
  virtual XORef getStaticOutput() const { return nullptr; }

  /// Takes over an object that has left the machine's table for this one: a folded block, or a cut joint.
  void adopt(std::unique_ptr<MechObj> object) { fAdopted.push_back(std::move(object)); }

  /// The position in the machine's object table and netlist.
  int getIndex() const { return fIndex; }
  void setIndex(int index) { fIndex = index; }
  bool isCompiled() const { return fCompiled; }

  const MechObjKernelInterface& getKernel() const { return *fKernel; }
  const std::string& getName() const { return fKernel->getName(); }
  WBObject* getSimObject() const { return fKernel->getSimObject(); }
  double getHandle() const { return fKernel->getHandle(); }
  const CompoundStaticData& getStaticData() const { return fKernel->getStaticData(); }
  const CompoundRuntimeData& getRuntimeData() const;
  /// The block's "ClassName".
  const std::string& getClassName() const;
  /// The block's path below its model.
  std::string getNameText() const;
  /// Asks the host.
  SidePorts readSidePorts() const;

 protected:
  /// For a block of the diagram, whose kernel outlives the object.
  MechObj(const MechObjKernelInterface& kernel, int index);
  /// For an object that the compiler adds of its own.
  explicit MechObj(std::unique_ptr<MechObjKernelInterface> kernel);

  void markCompiled() { fCompiled = true; }
  RecordStore& records() { return fRecords; }

 private:
  bool senses(std::initializer_list<SensorCode> codes) const;

  std::unique_ptr<MechObjKernelInterface> fOwnedKernel;
  const MechObjKernelInterface* fKernel;
  int fIndex = kNoIndex;
  bool fCompiled = false;
  RecordStore fRecords;
  std::vector<std::unique_ptr<MechObj>> fAdopted;
};

/// The blocks that an error highlights. Objects that stand for no block are left out.
std::vector<WBObject*> blocksOf(std::initializer_list<const MechObj*> objects);

}  // namespace mech
