#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wirebench/network.h>

#include "mechanical/blocks/mechobjkernel.h"
#include "mechanical/core/checksum.h"
#include "mechanical/environment/modelenvironment.h"
#include "mechanical/runtime/runtimedatacontext.h"

namespace mech {

/// The head connection of each block of a network, in the host's order.
std::vector<const QVConnection*> headConnections(const QVMachineData* machineData);

/// All that one compile reads from the host about one network, and two digests that identify its structure.
class MachineKernel {
 public:
  MachineKernel(const QVMachineData* machineData, double modelHandle, std::string modelName,
                const ModelEnvironment& modelEnv);

  /// Has the host evaluate the blocks' dialogs, which it does by itself only when it compiles.
  void evaluateBlockParams() const;
  /// Reads the network, once. The errors of all blocks are thrown together.
  void build();

  const MechObjKernel& findKernel(double blockHandle) const;
  /// Whether the network is a single block, which makes no mechanism.
  bool isLoneBlock() const { return fKernels.size() < 2; }
  /// Whether both kernels were read from the very same blocks, and not just from blocks that look alike.
  bool hasSameBlocks(const MachineKernel& other) const;

  /// Valid only during the host callback that handed it over.
  const QVMachineData* machineData() const { return fMachineData; }
  double modelHandle() const { return fModelHandle; }
  const std::string& modelName() const { return fModelName; }
  const ModelEnvironment& modelEnv() const { return fModelEnv; }
  RuntimeDataContext& runtimeDataContext() { return fRuntimeDataContext; }

  /// Two kernels are equivalent when they have the same connections, model switches and block settings. Tunable values
  /// take no part.
  friend bool kernelChecksumLess(const MachineKernel& a, const MachineKernel& b);

 private:
  void readBlock(const QVConnection* head, Checksum& checksum);

  const QVMachineData* fMachineData;
  double fModelHandle;
  std::string fModelName;
  ModelEnvironment fModelEnv;
  RuntimeDataContext fRuntimeDataContext;
  std::map<double, std::unique_ptr<MechObjKernel>> fKernels;  ///< by block handle
  Digest fConnectionDigest{};
  Digest fBlockDataDigest{};
};

}  // namespace mech
