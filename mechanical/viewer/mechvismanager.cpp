/*
 * Routes each message to the viewer record of the model that holds a given handle. A send maps the
 * handle to its root model, finds or creates the record, delivers under a busy scope, and lastly
 * erases the record if the message asks for that. Of the two host switches registered here, one
 * returns a model's window and the other only traces.
 */
#include "mechanical/viewer/mechvismanager.h"

#include <numerion/hq.h>

#include "common/immortal.h"
#include "mechanical/blocks/kernelinterface.h"
#include "mechanical/core/entrypoint.h"

namespace mech {
namespace {

// Zero, negative and NaN handles fail the comparison and become kNoHandle without a model lookup.
double modelOf(double handle) { return handle > 0 ? rootModelHandleOf(handle) : kNoHandle; }

void trace(const char* event, const MechVisMessage& message, const char* preposition, MechVisRec& record) {
  if (visualizationDiagnosticsEnabled()) {
    hqPrintf("%s message %s %s %s\n", event, message.name().c_str(), preposition, record.modelName().c_str());
  }
}

/// (block or model handle) -> the model's window
void onTorvaneGetVisualizationIdFeature(const InCall& call) {
  const double handle = call.inputs.empty() ? kNoHandle : firstHandle(call.inputs[0]);
  call.setResult(nyDuplicateArray(MechVisManager::instance().visualizationId(handle)));
}

/// No message is ever queued, so there is only the trace.
void onTorvaneVisualizationDequeueFeature(const InCall& /*call*/) {
  if (visualizationDiagnosticsEnabled()) {
    hqPrintf("Dequeueing edits\n");
  }
}

[[maybe_unused]] const bool kSwitchesRegistered[] = {
    registerGuardedSwitch("TorvaneGetVisualizationId", onTorvaneGetVisualizationIdFeature),
    registerGuardedSwitch("TorvaneVisualizationDequeue", onTorvaneVisualizationDequeueFeature),
};

}  // namespace

MechVisManager& MechVisManager::instance() {
  static common::Immortal<MechVisManager> manager;
  return *manager;
}

void MechVisManager::send(double handle, MechVisMessage& message) {
  const double model = modelOf(handle);
  if (model == kNoHandle || (!fRecords.contains(model) && !message.createRecordIfMissing())) {
    return;
  }
  // The handle is both the key and the constructor argument, which builds the record in place: it
  // can be neither copied nor moved.
  MechVisRec& record = fRecords.try_emplace(model, model).first->second;
  if (record.isBusy()) {
    trace("Ignoring", message, "sent to", record);
    return;
  }
  {
    // The inner block must end before the erase below, because the scope's destructor writes to
    // the record.
    const MechVisRec::BusyScope busy(record);
    trace("Sending", message, "to", record);
    message.deliver(record);
    trace("Sent", message, "to", record);
  }
  if (message.dropRecordAfter()) {
    fRecords.erase(model);
  }
}

const nyArray* MechVisManager::visualizationId(double handle) const {
  // No record is ever stored under kNoHandle, so a handle without a model finds none.
  const auto record = fRecords.find(modelOf(handle));
  return record == fRecords.end() ? nullptr : record->second.window();
}

double firstHandle(const nyArray* array) {
  const std::span<const double> numbers = nyGetDoubles(array);
  return numbers.empty() ? kNoHandle : numbers.front();
}

}  // namespace mech
