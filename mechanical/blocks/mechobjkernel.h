#pragma once

#include <memory>
#include <string>

#include "mechanical/blocks/mechobj.h"
#include "mechanical/parameters/staticparameter.h"

namespace mech {

class MechObjFactory;
class RuntimeDataBuilder;

/// The kernel of a block of the diagram.
class MechObjKernel : public MechObjKernelInterface {
 public:
  MechObjKernel(double handle, const MechObjFactory& factory, std::string name, WBObject* simObject);
  ~MechObjKernel() override;

  /// Reads the block's evaluated dialog values through its factory's tables.
  void readBlockData(RuntimeDataBuilder& builder, const ParameterValues& values);
  /// Feeds the settings; tunable values take no part.
  void updateChecksum(Checksum& checksum) const;
  std::unique_ptr<MechObj> createMechObj(int index, PortHandles ports) const;

  double getHandle() const override { return fHandle; }
  const std::string& getName() const override { return fName; }
  WBObject* getSimObject() const override { return fSimObject; }
  const CompoundStaticData& getStaticData() const override { return *fStaticData; }
  const CompoundRuntimeData* getRuntimeData() const override { return fRuntimeData; }

 private:
  double fHandle;
  const MechObjFactory& fFactory;
  std::string fName;
  WBObject* fSimObject;
  std::unique_ptr<CompoundStaticData> fStaticData;
  const CompoundRuntimeData* fRuntimeData = nullptr;
};

}  // namespace mech
