#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <numerion/ny.h>

#include "mechanical/blocks/mechobj.h"

namespace mech {

class CGround;

/// Gathers the block state managers of one machine into a vector with a name for each state: all positions, then all
/// utility states, then all velocities.
///
/// It belongs to the scripts that hold it, and outlives its machine. Its id is written into the root ground, where the
/// machine of the next compile finds it and binds its own states.
class StateVectorMgr {
 public:
  /// Use create(), which registers the manager.
  explicit StateVectorMgr(int id);
  StateVectorMgr(const StateVectorMgr&) = delete;
  StateVectorMgr& operator=(const StateVectorMgr&) = delete;
  ~StateVectorMgr();

  /// An empty manager under an id that was never used.
  static std::shared_ptr<StateVectorMgr> create();
  /// Null unless a manager of that id is alive.
  static std::shared_ptr<StateVectorMgr> getMgr(int id);

  /// Drops all states, takes the ground's name, and writes the id into the ground.
  void reset(CGround& ground);
  /// Only before the vector exists.
  void addBlockStateMgrs(StateMgrList managers);

  int getId() const { return fId; }
  const std::string& getName() const { return fName; }
  /// These three build the vector, all zeros, on first use.
  const std::vector<double>& getX();
  const StateMgrList& getBlockStateMgrs();
  /// Throws GenericException for a wrong length.
  void setX(std::span<const double> values);
  std::vector<std::string> stateNames() const;

  void dump();

 private:
  void buildX();

  int fId;
  std::string fName;
  std::vector<double> fX;
  StateMgrList fBlockStateMgrs;
};

/// The registry class "StateVectorMgr".
struct StateVectorMgrXOD {
  /// A host object that keeps the manager alive.
  static NyPtr createInstance(std::shared_ptr<StateVectorMgr> manager);
};

}  // namespace mech
