/*
 * Reads one network from the host into a kernel for each block and condenses its structure into
 * two digests. build() sorts the blocks by name, digests their connections, then reads each
 * block's parameters, which fills the shared run-time data and the second checksum in that same
 * order. Errors are gathered across blocks and thrown together at the end. Lookups and comparisons
 * give meaningful results only after build() has succeeded.
 */
#include "mechanical/compiler/machinekernel.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <tuple>

#include <numerion/ny.h>

#include "mechanical/blocks/classregistry.h"
#include "mechanical/core/error.h"
#include "mechanical/parameters/staticparameter.h"

namespace mech {
namespace {

// Each entry joins a block's name, the name of a block on one of its further connections, and that
// connection's port tag. The walk starts behind the head, which serves only to name the block
// itself.
Digest digestConnections(const std::vector<const QVConnection*>& heads) {
  SortedChecksum portConnections;
  for (const QVConnection* head : heads) {
    for (const QVConnection* connection = qvGetConnectionNextConnection(head); connection;
         connection = qvGetConnectionNextConnection(connection)) {
      portConnections.add(qvGetBlockFullName(head), qvGetBlockFullName(connection), qvGetPortTag(connection, 0));
    }
  }
  return portConnections.digest();
}

// The host takes a plain function pointer, so the lambda captures nothing and reaches the map
// through the context argument.
ParameterValues readParameters(const QVConnection* head) {
  ParameterValues values;
  const auto collect = [](const char* name, const nyArray* value, void* context) {
    static_cast<ParameterValues*>(context)->emplace(name, value);
  };
  qvGetBlockData(head, collect, &values);
  return values;
}

// A block without a class name breaks an assumption of the program and fails an assertion, while
// an unknown class name is an error to report. build() adds the block to that error.
const MechObjFactory& findFactory(const ParameterValues& values) {
  const auto parameter = values.find("ClassName");
  qvAssert(parameter != values.end(), "classname_iter != rp.end()");
  const std::string className = nyArrayToString(parameter->second);
  const MechObjFactory* factory = ClassRegistry::instance().findFactory(className);
  if (!factory) {
    throw ErrExcept(MC_UnrecognizedClassName, className);
  }
  return *factory;
}

}  // namespace

std::vector<const QVConnection*> headConnections(const QVMachineData* machineData) {
  std::vector<const QVConnection*> heads;
  for (const QVListItem* item = qvGetMachineDataList(machineData); item; item = qvGetListItemNextItem(item)) {
    heads.push_back(qvGetListItemConnection(item));
    qvAssert(heads.back() != nullptr, "conn != NULL");
  }
  return heads;
}

MachineKernel::MachineKernel(const QVMachineData* machineData, double modelHandle, std::string modelName,
                             const ModelEnvironment& modelEnv)
    : fMachineData(machineData), fModelHandle(modelHandle), fModelName(std::move(modelName)), fModelEnv(modelEnv) {}

void MachineKernel::evaluateBlockParams() const {
  for (const QVConnection* head : headConnections(fMachineData)) {
    qvEvaluateEngineBlockParams(qvGetBlockHandle(head));
  }
}

void MachineKernel::build() {
  // Going by name makes the digests and the parameter vector independent of the order in which the host lists blocks.
  std::vector<const QVConnection*> heads = headConnections(fMachineData);
  std::ranges::sort(heads, {}, [](const QVConnection* head) { return std::string_view(qvGetBlockFullName(head)); });
  fConnectionDigest = digestConnections(heads);

  Checksum checksum;
  // The model's switches enter the same checksum as the block settings, so a changed switch alone
  // makes two kernels differ.
  fModelEnv.updateChecksum(checksum);
  std::optional<ErrExcept> errors;
  for (const QVConnection* head : heads) {
    // A failing block doesn't stop the loop: if the second of three blocks fails, the third is
    // still read and can add its own error.
    try {
      readBlock(head, checksum);
    } catch (ErrExcept& error) {
      error.addObject(qvGetBlockSimObject(head));
      accumulateError(errors, std::move(error));
    }
  }
  // Leaving here keeps fBlockDataDigest at its initial value, though the connection digest is
  // already set and the blocks that could be read are in fKernels.
  if (errors) {
    throw std::move(*errors);
  }
  fBlockDataDigest = checksum.digest();
}

void MachineKernel::readBlock(const QVConnection* head, Checksum& checksum) {
  const ParameterValues values = readParameters(head);
  const double handle = qvGetBlockHandle(head);
  auto kernel =
      std::make_unique<MechObjKernel>(handle, findFactory(values), qvGetBlockFullName(head), qvGetBlockSimObject(head));
  // Reading adds to the run-time data shared by the network, so the order of these calls decides
  // where a block's values land. The kernel is stored only once it has been read and checksummed
  // without an error.
  kernel->readBlockData(fRuntimeDataContext.beginBuilding(), values);
  kernel->updateChecksum(checksum);
  fKernels.emplace(handle, std::move(kernel));
}

const MechObjKernel& MachineKernel::findKernel(double blockHandle) const {
  const auto kernel = fKernels.find(blockHandle);
  qvAssert(kernel != fKernels.end(), "iter != kernels.end()");
  return *kernel->second;
}

// Both maps run in handle order, so blocks are compared pairwise by handle, host object and name;
// a different number of blocks gives false.
bool MachineKernel::hasSameBlocks(const MachineKernel& other) const {
  return std::ranges::equal(fKernels, other.fKernels, [](const auto& a, const auto& b) {
    return a.first == b.first && a.second->getSimObject() == b.second->getSimObject() &&
           a.second->getName() == b.second->getName();
  });
}

// Orders by connections first and by block data only when those are equal. Neither kernel being
// less than the other is what makes two equivalent.
bool kernelChecksumLess(const MachineKernel& a, const MachineKernel& b) {
  return std::tie(a.fConnectionDigest, a.fBlockDataDigest) < std::tie(b.fConnectionDigest, b.fBlockDataDigest);
}

}  // namespace mech
