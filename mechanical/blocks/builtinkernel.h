#pragma once

#include <memory>
#include <string>
#include <utility>

#include "mechanical/blocks/kernelinterface.h"
#include "mechanical/parameters/staticdata.h"

namespace mech {

/// The kernel of an object that stands for no block of the diagram. A subclass fills in what a dialog would give.
class BuiltInKernel : public MechObjKernelInterface {
 public:
  double getHandle() const override { return kNoHandle; }
  const std::string& getName() const override { return fName; }
  WBObject* getSimObject() const override { return nullptr; }
  const CompoundStaticData& getStaticData() const override { return fStaticData; }
  const CompoundRuntimeData* getRuntimeData() const override { return fRuntimeData; }

 protected:
  BuiltInKernel(std::string name, std::size_t numSettings) : fStaticData(numSettings), fName(std::move(name)) {}

  CompoundStaticData fStaticData;
  const CompoundRuntimeData* fRuntimeData = nullptr;

 private:
  std::string fName;
};

}  // namespace mech
