#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace mech {

class Machine;

/// Owns machines on behalf of one model, for callers other than the host's compile, which uses a ModelRecord.
class MachineMgr {
 public:
  explicit MachineMgr(std::string idStr);
  MachineMgr(const MachineMgr&) = delete;
  MachineMgr& operator=(const MachineMgr&) = delete;
  ~MachineMgr();

  /// Creates the registry of all managers, unless it exists.
  static void initRegistry();
  /// Files a machine with the manager of its model, which is made on first use and returned.
  static MachineMgr& registerMachine(std::unique_ptr<Machine> machine);
  /// Destroys a model's manager with its machines, if there is one.
  static void removeModel(std::string_view idStr);

  const std::string& getId() const { return fIdStr; }
  /// Newest first.
  const std::deque<std::unique_ptr<Machine>>& getMachines() const { return fMachines; }
  void addMachine(std::unique_ptr<Machine> machine);
  void clear();

 private:
  std::string fIdStr;
  std::deque<std::unique_ptr<Machine>> fMachines;
};

}  // namespace mech
