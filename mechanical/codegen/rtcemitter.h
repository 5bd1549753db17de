#pragma once

#include "mechanical/core/outputfile.h"
#include "mechanical/runtime/rtuserdata.h"

namespace mech {

/// Writes, for each machine, a C structure of its tunable parameters, "MachineParameters_KEY", and the two functions
/// that convert between that structure and the parameter vector.
class RTCEmitter final : public RTDataEmitter {
 public:
  /// Creates a header and a source at path + name, so `path` ends with a separator.
  RTCEmitter(const std::string& path, const std::string& name);
  /// Completes both files.
  void close();

  void beginMachine(const std::string& comment, const std::string& key) override;
  void beginBlock(const std::string& blockPath, const std::string& uniqueName) override;
  void addParameter(const std::string& name, std::size_t firstIndex, std::size_t endIndex) override;
  void endBlock() override;
  void endMachine() override;

 private:
  std::string fName;
  OutputFile fHeader;
  OutputFile fSource;
  std::string fKey;
  std::string fBlock;
  std::string fToStructure;  ///< the bodies of the two functions, so far
  std::string fToVector;
};

}  // namespace mech
