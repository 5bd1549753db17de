/*
 * Copies items, either between value arrays or as statements of generated code, laying sources end
 * to end by advancing a place by the size of each.
 */
#include "mechanical/runtime/runtimedatamanipulation.h"

#include <algorithm>

#include "mechanical/core/error.h"
#include "mechanical/runtime/ccodebuilder.h"

namespace mech {

ConcatenateManipulation::ConcatenateManipulation(std::vector<const RuntimeData*> sources,
                                                 const RuntimeData* destination)
    : fSources(std::move(sources)), fDestination(destination) {
  qvAssert(destination != nullptr, "dst");
}

void ConcatenateManipulation::apply(ProgramRun& run) const {
  // The destination must have room for all sources together, which concatenate ensures through
  // resultOf.
  double* place = run.write(*fDestination);
  for (const RuntimeData* source : fSources) {
    place = std::copy_n(run.read(*source), source->getValueSize(), place);
  }
}

void ConcatenateManipulation::emitC(CCodeBuilder& builder, const OffendingBlock*& /*offendingBlock*/) const {
  // Counts within the whole work array, not within the destination: at offset 10, sources of 3 and
  // 1 elements go to 10 and 13.
  std::size_t place = fDestination->getOffset();
  for (const RuntimeData* source : fSources) {
    emitCopy(builder, *source, builder.work, place);
    place += source->getValueSize();
  }
}

void emitCopy(CCodeBuilder& builder, const RuntimeData& source, const CodeArray& destination, std::size_t index) {
  // A single element becomes a plain assignment instead of an array copy.
  const int count = source.getValueSize();
  builder.statement(count == 1
                        ? builder.assign(destination.element(index), source.elementExpression(builder))
                        : builder.copyArray(destination.address(index), source.addressExpression(builder), count));
}

}  // namespace mech
