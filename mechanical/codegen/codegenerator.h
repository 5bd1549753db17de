#pragma once

#include <string>

#include "common/records/mechanism.h"
#include "mechanical/codegen/cgcontext.h"
#include "mechanical/runtime/ccodebuilder.h"

namespace mech {

class RuntimeDataContext;

/// Writes the C that stands in for the compiler. For each machine, "rt_get_mechanism_KEY" gives its record as static
/// data, and "rt_map_mechanism_params_KEY" fills that record's run-time data from a parameter vector.
class CodeGenerator {
 public:
  /// The access functions go to the module, the mapping functions to the files named `mapName`.
  CodeGenerator(const std::string& outputPath, const std::string& moduleName, const std::string& mapName);

  /// Reproduces the record just as it stands. Gives the access function.
  cg_fcn* emitMachine(const std::string& key, const Mechanism& mechanism, const RuntimeDataContext& program);

  /// Completes all files.
  void writeModule();

 private:
  const cg_const* emitMapParams(const std::string& key, const RuntimeDataContext& program);
  cg_fcn* emitGetMechanism(const std::string& key, const Mechanism& mechanism, const cg_const* mapParams);

  std::string fOutputPath;
  CgContext fContext;
  cg_scope* fModuleScope;
  const cg_type* fMechanismPointer;
  CCodeBuilder fBuilder;
};

}  // namespace mech
