/*
 * Ties runtime values to places in the generated function's arrays and to handles for the engine,
 * and groups them into trees. A leaf lies at fOffset in the input or the work array. A compound
 * holds pointers to children by index, and a slot may be null.
 */
#include "mechanical/runtime/runtimedata.h"

#include "mechanical/core/error.h"
#include "mechanical/runtime/ccodebuilder.h"
#include "mechanical/runtime/runtimedatacontext.h"

namespace mech {
namespace {

const CodeArray& arrayAt(const CCodeBuilder& builder, RuntimeData::Location location) {
  return location == RuntimeData::Location::Input ? builder.input : builder.work;
}

}  // namespace

void RuntimeData::setBlock(const std::string& block) {
  qvAssert(fBlock.empty(), "block == NULL");
  fBlock = block;
}

// The handle is created on the first request and cached, so later calls return the same one
// whatever context they pass. bindOutput receives the address of the handle's real pointer, not
// its value.
qvArrayRead* RuntimeData::getHandle(RuntimeDataContext& context) const {
  if (!fHandle) {
    auto* handle = context.allocate<qvArrayRead>();
    handle->type = VECTOR3;  // whatever the shape: the engine knows that from the field that holds the handle
    handle->n = getValueSize();
    context.bindOutput(this, &handle->real);
    fHandle = handle;
  }
  return fHandle;
}

// With fOffset 4 in the work array, i = 1 gives "work[5]".
std::string RuntimeData::elementExpression(const CCodeBuilder& builder, int i) const {
  return arrayAt(builder, fLocation).element(fOffset + i);
}

std::string RuntimeData::addressExpression(const CCodeBuilder& builder, int i) const {
  return arrayAt(builder, fLocation).address(fOffset + i);
}

// Empty slots are skipped. A leaf accepts a block only while it has none, so the same leaf must
// not sit in two slots.
void CompoundRuntimeData::setBlock(const std::string& block) {
  for (GenericRuntimeData* child : fData) {
    if (child) {
      child->setBlock(block);
    }
  }
}

GenericRuntimeData* CompoundRuntimeData::getValue(std::size_t idx) const {
  qvAssert(idx < fData.size(), "idx < data.size()");
  return fData[idx];
}

void CompoundRuntimeData::setValue(std::size_t idx, GenericRuntimeData* data) {
  qvAssert(idx < fData.size(), "idx < data.size()");
  fData[idx] = data;
}

RuntimeData* CompoundRuntimeData::getData(std::size_t idx) const {
  GenericRuntimeData* child = getValue(idx);
  // static_cast tests nothing at run time, so the type is asserted first; an empty slot fails here
  // too.
  qvAssert(child && child->getType() == DATA, "getValue(idx)->getType() == DATA");
  return static_cast<RuntimeData*>(child);
}

CompoundRuntimeData* CompoundRuntimeData::getCompound(std::size_t idx) const {
  GenericRuntimeData* child = getValue(idx);
  qvAssert(child && child->getType() == COMPOUND, "getValue(idx)->getType() == COMPOUND");
  return static_cast<CompoundRuntimeData*>(child);
}

}  // namespace mech
