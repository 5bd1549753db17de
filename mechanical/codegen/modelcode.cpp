/*
 * Drives the code generation of a model, from the host's choice of a folder to the report of the
 * written names. Each finished machine passes through two writers, and one key ties together the
 * names they give it. The record is blank only while the code generator reads it, and has its
 * values back before the parameter structure is written.
 */
#include "mechanical/codegen/modelcode.h"

#include <algorithm>
#include <utility>

#include "mechanical/blocks/mechobj.h"
#include "mechanical/codegen/codegenerator.h"
#include "mechanical/codegen/rtcemitter.h"
#include "mechanical/compiler/machine.h"
#include "mechanical/core/hostcalls.h"
#include "mechanical/core/nycleaner.h"
#include "mechanical/runtime/runtimedatacontext.h"

namespace mech {
namespace {

constexpr const char* kModuleName = "rt_mechanism";
constexpr const char* kDataName = "rt_mechanism_data";
constexpr const char* kMapName = "rt_mechanism_map";

/// Makes a record look, for a scope, as generated code must first find it: without engine state or run-time data.
class BlankRecord {
 public:
  explicit BlankRecord(Mechanism& mechanism)
      : fMechanism(mechanism),
        fValues(mechanism.runtimeData, mechanism.runtimeData + mechanism.nruntimeData),
        fEngineData(std::exchange(mechanism.engineData, false)) {
    // The initializers have run by now, so fValues already holds the numbers that are cleared
    // here.
    std::fill_n(mechanism.runtimeData, mechanism.nruntimeData, 0.0);
  }
  // A copy would write the saved values back a second time, when it is destroyed.
  BlankRecord(const BlankRecord&) = delete;
  BlankRecord& operator=(const BlankRecord&) = delete;

  ~BlankRecord() {
    // Writes through the record's pointer, so the array must keep its place and size during the
    // scope.
    std::ranges::copy(fValues, fMechanism.runtimeData);
    fMechanism.engineData = fEngineData;
  }

 private:
  Mechanism& fMechanism;
  std::vector<double> fValues;
  std::uint8_t fEngineData;
};

void emitMachine(const Machine& machine, CodeGenerator& generator, RTCEmitter& structures) {
  const std::string key = machine.makeKey();
  const RuntimeDataContext& program = machine.getKernel().runtimeDataContext();
  {
    const BlankRecord blank(*machine.getMechanism());
    generator.emitMachine(key, *machine.getMechanism(), program);
  }
  RTUserDataList parameters;
  program.collectUserData(parameters);
  parameters.sortAndNumber();
  parameters.emit(machine.getRootGround().getName(), key, structures);
}

}  // namespace

void generateModelCode(double modelHandle, std::span<Machine* const> machines) {
  NyCleaner arrays;
  const NyPtr setup = evalHostFunction("mech_cg_setup", {arrays.createDoubleScalar(modelHandle)});
  if (nyIsEmpty(setup.get())) {
    return;
  }
  const std::string folder = nyArrayToString(setup.get());
  CodeGenerator generator(folder, kModuleName, kMapName);
  // The emitter joins folder and name directly, so the folder must end with a separator.
  RTCEmitter structures(folder, kDataName);
  for (const Machine* machine : machines) {
    if (machine->isFinished()) {
      emitMachine(*machine, generator, structures);
    }
  }
  // Both writers complete their files before the host is told to finish.
  generator.writeModule();
  structures.close();

  const std::string names[] = {kModuleName, kDataName, kMapName};
  runHostFunction("mech_cg_finish", {setup.get(), arrays.createStringCell(names)});
}

}  // namespace mech
