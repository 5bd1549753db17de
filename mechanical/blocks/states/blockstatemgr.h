#pragma once

#include <string>
#include <string_view>

class XOClass;
class XOInterface;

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
  static XOClass& registryBaseClass();

  const std::string& getBlockName() const { return fBlockName; }
  /// What the states belong to within the block.
  virtual const std::string& getStateIdentifier() const = 0;
  virtual int getNumStates(StateType type) const = 0;
  /// These two are only for a type that the manager has states of.
  virtual std::string getStateName(StateType type) const = 0;
  virtual std::string_view getStateUnits(StateType type) const = 0;

  /// Gives the states of one type their place in the state vector.
  void setStateBuffer(StateType type, double* buffer) { fBuffers[type] = buffer; }
  double* getState(StateType type) const;
  void setState(StateType type, const double* values);

  /// A new reference to the manager's registry object, which the caller releases.
  XOInterface* getXoi();

  /// Prints the states with their offsets from `base`, the start of the state vector.
  virtual void dump(const double* base) const;

 protected:
  explicit BlockStateMgr(std::string blockName);

 private:
  virtual XOClass& registryClass() const = 0;

  std::string fBlockName;
  double* fBuffers[NUM_STATE_TYPES] = {};
  XOInterface* fXoi = nullptr;
};

}  // namespace mech
