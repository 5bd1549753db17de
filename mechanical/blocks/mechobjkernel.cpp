/*
 * Turns a block's evaluated dialog values into static and runtime data through the tables of its
 * factory, then has the same factory create the compiler's object on top of this kernel.
 */
#include "mechanical/blocks/mechobjkernel.h"

#include "mechanical/blocks/mechobjfactory.h"

namespace mech {

MechObjKernel::MechObjKernel(double handle, const MechObjFactory& factory, std::string name, WBObject* simObject)
    : fHandle(handle), fFactory(factory), fName(std::move(name)), fSimObject(simObject) {}

MechObjKernel::~MechObjKernel() = default;

void MechObjKernel::readBlockData(RuntimeDataBuilder& builder, const ParameterValues& values) {
  fStaticData = fFactory.getStaticTable().build(values);
  // The runtime table takes the static data as input, so the static data must be built first.
  CompoundRuntimeData* runtimeData = fFactory.getRuntimeTable().build(builder, *fStaticData, values);
  runtimeData->setBlock(fName);
  fRuntimeData = runtimeData;
}

void MechObjKernel::updateChecksum(Checksum& checksum) const { fStaticData->updateChecksum(checksum); }

std::unique_ptr<MechObj> MechObjKernel::createMechObj(int index, PortHandles ports) const {
  return fFactory.create(*this, index, ports);
}

}  // namespace mech
