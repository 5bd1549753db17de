/*
 * Records a program of steps over parameter and work items while the machine compiles, then
 * repeats it for new parameter values. Each item has its own storage for compile-time values and
 * an offset into fInputVector or fWorkVector for later runs. finishManipulating packs the bound
 * outputs into fRuntimeVector and redirects their targets there; run and emitC walk fOutputs in
 * the same order and so fill the same layout. The methods that add items, steps or outputs assert
 * the phase they belong to.
 */
#include "mechanical/runtime/runtimedatacontext.h"

#include <algorithm>

#include "mechanical/core/error.h"
#include "mechanical/runtime/ccodebuilder.h"
#include "mechanical/runtime/rtuserdata.h"

namespace mech {

RuntimeDataBuilder& RuntimeDataContext::beginBuilding() {
  qvAssert(fState == NEW || fState == BUILDING, "state == BUILDING");
  fState = BUILDING;
  return fBuilder;
}

RuntimeDataManipulator& RuntimeDataContext::beginManipulating() {
  qvAssert(fState == BUILDING || fState == MANIPULATING, "state == MANIPULATING");
  // Set before the manipulator is made, because its constructor already creates work items, which
  // newWorkData allows only in this state.
  fState = MANIPULATING;
  return fManipulator ? *fManipulator : fManipulator.emplace(*this);
}

void RuntimeDataContext::finishManipulating() {
  qvAssert(fState == MANIPULATING, "state == MANIPULATING");
  std::size_t total = 0;
  for (const Output& output : fOutputs) {
    total += output.item->getValueSize();
  }
  // Sized before any target points into it; a later resize could move the storage and leave those
  // pointers dangling.
  fRuntimeVector.resize(total);

  double* place = fRuntimeVector.data();
  // Outputs of 3 and 1 elements put their targets at places 0 and 3. An item bound twice gets two
  // places.
  for (const auto& [item, target] : fOutputs) {
    *target = place;
    place = std::copy_n(item->getValues(), item->getValueSize(), place);
  }
  fState = RUNNABLE;
}

std::span<double> RuntimeDataContext::getRuntimeVector() {
  qvAssert(fState == RUNNABLE, "state == RUNNABLE");
  return fRuntimeVector;
}

bool RuntimeDataContext::update(std::span<const double> parameters) {
  qvAssert(parameters.size() == fInputVector.size(), "i.size() == inputVector.size()");
  // Equal values skip the run, so the packed vector keeps whatever it holds, even if it was
  // altered since; rewriteRuntimeVector is for that case.
  if (std::ranges::equal(parameters, fInputVector)) {
    return true;
  }
  // The new values are stored only after the run succeeds, since run may throw and the old ones
  // must then still be in force.
  run(parameters);
  std::ranges::copy(parameters, fInputVector.begin());
  return false;
}

void RuntimeDataContext::rewriteRuntimeVector() { run(fInputVector); }

void RuntimeDataContext::run(std::span<const double> parameters) {
  qvAssert(fState == RUNNABLE, "state == RUNNABLE");

  // Work on a copy, so that a failure leaves no trace.
  std::vector<double> work = fWorkVector;
  ProgramRun rerun(parameters.data(), work.data());
  try {
    for (const auto& step : fProgram) {
      step->apply(rerun);
    }
  } catch (ErrExcept& error) {
    if (rerun.offendingBlock) {
      error.addObject(rerun.offendingBlock->simObject);
    }
    throw;
  }

  // Reached only when every step has succeeded. Overwriting in place keeps the targets valid.
  double* place = fRuntimeVector.data();
  for (const Output& output : fOutputs) {
    place = std::copy_n(rerun.read(*output.item), output.item->getValueSize(), place);
  }
}

void RuntimeDataContext::collectUserData(RTUserDataList& list) const {
  for (const RuntimeData& item : fItems) {
    if (item.getLocation() == RuntimeData::Location::Input) {
      list.add({item.getBlock(), item.getName(), item.getOffset(), item.getOffset() + item.getValueSize()});
    }
  }
}

void RuntimeDataContext::emitC(CCodeBuilder& builder) const {
  // The work items' initial values.
  const Expression work = builder.work.address(0);
  builder.statement(builder.call("memset", {work, builder.integer(0), builder.call("sizeof", {work})}));
  // The memset covers the zeros, so a 3 x 3 identity needs just three assignments.
  for (std::size_t i = 0; i < fWorkVector.size(); ++i) {
    if (fWorkVector[i] != 0) {
      builder.statement(builder.assign(builder.work.element(i), builder.number(fWorkVector[i])));
    }
  }

  const OffendingBlock* offendingBlock = nullptr;
  for (const auto& step : fProgram) {
    step->emitC(builder, offendingBlock);
  }

  std::size_t place = 0;
  for (const Output& output : fOutputs) {
    emitCopy(builder, *output.item, builder.output, place);
    place += output.item->getValueSize();
  }
}

RuntimeData* RuntimeDataContext::newRuntimeData(std::string_view name, int count, const double* values,
                                                RuntimeData::Location location) {
  qvAssert(count > 0, "s > 0");
  const std::span<double> own(allocate<double>(count), count);
  if (values) {
    std::copy_n(values, count, own.begin());
  }
  // The offset is the vector's length before the values are appended: after parameters of 3 and 1
  // elements the next starts at 4. The item points at its own arena copy, so growth of the vector
  // does not disturb it.
  std::vector<double>& vector = location == RuntimeData::Location::Input ? fInputVector : fWorkVector;
  RuntimeData& item = fItems.emplace_back(name, own, location, vector.size());
  vector.insert(vector.end(), own.begin(), own.end());
  return &item;
}

RuntimeData* RuntimeDataContext::addInputData(std::string_view name, std::span<const double> values) {
  qvAssert(fState == BUILDING, "state == BUILDING");
  return newRuntimeData(name, static_cast<int>(values.size()), values.data(), RuntimeData::Location::Input);
}

RuntimeData* RuntimeDataContext::newWorkData(int count, const double* values) {
  qvAssert(fState == MANIPULATING, "state == MANIPULATING");
  return newRuntimeData({}, count, values, RuntimeData::Location::Work);
}

void RuntimeDataContext::addManipulation(std::unique_ptr<RuntimeDataManipulation> step) {
  qvAssert(fState == MANIPULATING, "state == MANIPULATING");
  ProgramRun compileTime;
  // The step runs at once on the items' own values, so later steps see its result, while
  // fWorkVector keeps the initial values. A failing test throws from here.
  fProgram.emplace_back(std::move(step))->apply(compileTime);
}

void RuntimeDataContext::bindOutput(const RuntimeData* item, double** target) {
  qvAssert(fState == MANIPULATING, "state == MANIPULATING");
  qvAssert(item != nullptr, "data");
  // Until finishManipulating redirects it, the target points at the item's own values.
  fOutputs.push_back({item, target});
  *target = item->getValues();
}

}  // namespace mech
