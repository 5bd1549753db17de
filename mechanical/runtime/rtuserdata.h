// Names for the slices of a machine's parameter vector, so that users of generated code can address them.
#pragma once

#include <string>
#include <vector>

namespace mech {

/// One tunable parameter of one block.
struct RTUserData {
  RTUserData(std::string path, std::string parameter, std::size_t first, std::size_t end);

  /// What the user typed for the parameter.
  std::string getDialogText() const;

  std::string blockPath;
  std::string parameterName;
  std::size_t firstIndex;
  std::size_t endIndex;    ///< just past its last value
  std::string identifier;  ///< a C identifier made from the block's own name
  std::string uniqueName;  ///< the identifier, numbered where blocks share one
  std::string memberName;  ///< a C identifier made from the parameter's name, unique within the block
};

/// Receives the parameters of machines, block by block.
class RTDataEmitter {
 public:
  virtual ~RTDataEmitter() = default;
  virtual void beginMachine(const std::string& comment, const std::string& key) = 0;
  virtual void beginBlock(const std::string& blockPath, const std::string& uniqueName) = 0;
  virtual void addParameter(const std::string& name, std::size_t firstIndex, std::size_t endIndex) = 0;
  virtual void endBlock() = 0;
  virtual void endMachine() = 0;
};

/// The tunable parameters of one machine.
class RTUserDataList {
 public:
  void add(RTUserData parameter) { fParameters.push_back(std::move(parameter)); }

  std::size_t size() const { return fParameters.size(); }
  auto begin() const { return fParameters.begin(); }
  auto end() const { return fParameters.end(); }

  /// Sorts by identifier, block path and parameter name, and makes the names unique: "Gain_0", "Gain_1".
  void sortAndNumber();
  /// Walks the sorted list.
  void emit(const std::string& comment, const std::string& key, RTDataEmitter& emitter) const;

 private:
  std::vector<RTUserData> fParameters;
};

}  // namespace mech
