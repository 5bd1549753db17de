#pragma once

#include <numerion/xo.h>

#include <array>
#include <string>
#include <string_view>

namespace mech {

/// The three sections of a machine's state vector, in their order.
enum StateType { POSITION_STATE, UTILITY_STATE, VELOCITY_STATE, NUM_STATE_TYPES };

/// Names one block's share of the state vector, for the compiler and, through the registry, for scripts.
class BlockStateMgr {
 public:
  BlockStateMgr(const BlockStateMgr&) = delete;
  BlockStateMgr& operator=(const BlockStateMgr&) = delete;
  virtual ~BlockStateMgr();

  /// The registry class "BlockStateMgr", from which those of all managers derive.
  static const XOClass& registryBaseClass();

  const std::string& getBlockName() const { return fBlockName; }
  /// What the states belong to within the block.
  const std::string& getStateIdentifier() const { return fIdentifier; }
  virtual int getNumStates(StateType type) const = 0;

  /// Gives the states of one type their place in the state vector.
  void setStateBuffer(StateType type, double* buffer) { fBuffers.at(type) = buffer; }

  // These are only for a type that the manager has states of.
  virtual std::string getStateName(StateType type) const = 0;
  virtual std::string_view getStateUnits(StateType type) const = 0;
  double* getState(StateType type) const;
  void setState(StateType type, const double* values);

  /// The manager's registry object. References that outlive the manager reach nothing.
  XORef getXoi();

  /// Prints the states with their offsets from `base`, the start of the state vector.
  virtual void dump(const double* base) const;

 protected:
  using Binder = XOBinder<BlockStateMgr>;

  BlockStateMgr(std::string blockName, std::string identifier);

  /// For the subclasses' registry classes.
  static Binder addRegistrySubclass(std::string name);
  static void addStateProperty(Binder& binder, const std::string& name, StateType type);
  static void addUnitsProperty(Binder& binder, const std::string& name, StateType type);

 private:
  virtual const XOClass& registryClass() const = 0;
  /// Asserts that the manager has states of the type.
  virtual void checkType(StateType type, std::string_view operation) const = 0;

  std::string fBlockName;
  std::string fIdentifier;
  std::array<double*, NUM_STATE_TYPES> fBuffers{};
  XORef fXoi;
};

}  // namespace mech
