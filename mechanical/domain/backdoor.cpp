/*
 * Answers a script's command on a single network and leaves the model records alone. A listing of
 * blocks returns before any kernel is built. Other calls read the network into a kernel that a
 * local Machine owns, so both are gone when the call returns.
 */
#include "mechanical/domain/backdoor.h"

#include "mechanical/blocks/classregistry.h"
#include "mechanical/compiler/machine.h"
#include "mechanical/compiler/statevectormgr.h"
#include "mechanical/core/nycleaner.h"
#include "mechanical/core/text.h"

namespace mech {
namespace {

// An output the caller did not ask for is not stored, and its NyPtr frees it here; a stored one is
// released to the caller's array.
void setOutput(const QVBackDoor& backDoor, int index, NyPtr value) {
  if (index < backDoor.outputCount) {
    backDoor.outputs[index] = value.release();
  }
}

NyPtr blockHandles(const QVMachineData* machineData) {
  std::vector<double> handles;
  for (const QVConnection* head : headConnections(machineData)) {
    handles.push_back(qvGetBlockHandle(head));
  }
  return nyCreateDoubleMatrix(handles.size(), 1, handles.data());
}

std::unique_ptr<MachineKernel> readNetwork(const QVMachineData* machineData) {
  const double model = qvGetMachineRootBDHandle(machineData);
  auto kernel = std::make_unique<MachineKernel>(machineData, model, qvGetMachineRootBDName(machineData),
                                                getModelEnvironment(model));
  kernel->evaluateBlockParams();
  kernel->build();
  return kernel;
}

}  // namespace

void upDate(const QVMachineData* machineData, const QVBackDoor& backDoor) {
  const std::string command = backDoor.inputCount > 0 ? lowerCase(nyArrayToString(backDoor.inputs[0])) : "";
  if (command == "getblocks") {
    setOutput(backDoor, 0, blockHandles(machineData));
    setOutput(backDoor, 1, createStringCell(ClassRegistry::instance().getClassNames()));
    return;
  }

  // The network is read even when there is no input, so an error in it is raised although nothing
  // is given back.
  Machine machine(readNetwork(machineData));
  if (backDoor.inputCount == 0) {
    return;
  }
  if (command != "getstatemgr" && command != "caputure") {
    failAssertion({}, "Bad cmd passed to upDate");
  }
  // A lone block has no manager to offer, so it gets the same 0-by-0 matrix as "caputure".
  if (command == "getstatemgr" && !machine.getKernel().isLoneBlock()) {
    machine.compile();
    setOutput(backDoor, 0, StateVectorMgrXOD::createInstance(machine.getStateVectorMgr()));
  } else {
    setOutput(backDoor, 0, nyCreateDoubleMatrix(0, 0));
  }
}

}  // namespace mech
