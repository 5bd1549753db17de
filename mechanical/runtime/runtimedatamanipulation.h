// The steps of the run-time data program. Each can be applied to values, and written as C.
#pragma once

#include <wirebench/object.h>

#include <optional>

#include "mechanical/runtime/runtimedata.h"

namespace mech {

class CodeArray;

/// The block to which the failure of a step is laid.
struct OffendingBlock {
  std::string name;
  WBObject* simObject = nullptr;
};

/// Where one pass over the program finds the items' values.
class ProgramRun {
 public:
  /// At compile time, in the items themselves.
  ProgramRun() = default;
  /// Later, in a parameter vector and a work vector.
  ProgramRun(const double* input, double* work) : fInput(input), fWork(work) {}

  const double* read(const RuntimeData& item) const {
    return fWork && item.getLocation() == RuntimeData::Location::Input ? fInput + item.getOffset() : write(item);
  }
  /// Of a work item.
  double* write(const RuntimeData& item) const { return fWork ? fWork + item.getOffset() : item.getValues(); }

  const OffendingBlock* offendingBlock = nullptr;

 private:
  const double* fInput = nullptr;
  double* fWork = nullptr;
};

class RuntimeDataManipulation {
 public:
  virtual ~RuntimeDataManipulation() = default;
  virtual void apply(ProgramRun& run) const = 0;
  virtual void emitC(CCodeBuilder& builder, const OffendingBlock*& offendingBlock) const = 0;
};

/// Names the offending block of the steps that follow.
class AdjustErrorManipulation final : public RuntimeDataManipulation {
 public:
  explicit AdjustErrorManipulation(std::optional<OffendingBlock> block) : fBlock(std::move(block)) {}

  void apply(ProgramRun& run) const override { run.offendingBlock = block(); }
  void emitC(CCodeBuilder& /*builder*/, const OffendingBlock*& offendingBlock) const override {
    offendingBlock = block();
  }

 private:
  const OffendingBlock* block() const { return fBlock ? &*fBlock : nullptr; }

  std::optional<OffendingBlock> fBlock;
};

/// Copies the sources, one after another, into a work item.
class ConcatenateManipulation final : public RuntimeDataManipulation {
 public:
  ConcatenateManipulation(std::vector<const RuntimeData*> sources, const RuntimeData* destination);

  void apply(ProgramRun& run) const override;
  void emitC(CCodeBuilder& builder, const OffendingBlock*& offendingBlock) const override;

 private:
  std::vector<const RuntimeData*> fSources;
  const RuntimeData* fDestination;
};

/// Writes the statement that copies an item into an array of the generated function, from `index` on.
void emitCopy(CCodeBuilder& builder, const RuntimeData& source, const CodeArray& destination, std::size_t index);

}  // namespace mech
